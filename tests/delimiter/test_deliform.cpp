/*
 * Checks how the delimiter dialog turns a button click, a typed character or a plain OK into the
 * shared application state. The kind given on opening decides which pair of values is written: the
 * record, field or text delimiter and its display text. State must be prepared before the dialog
 * is built, since the constructor already writes its starting choice and shows the window. A table
 * of cases covers the ways of choosing, and the tests after it cover appearance, keyboard focus
 * and the replacement of one dialog by the next.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "state/appstate.h"
#include "toolkit/windows.h"
#include "delimiter/forms/tdeliform.h"
#include "support/scripteddialogs.h"
#include "support/tokens.h"

namespace {

class DeliFormTest : public ::testing::Test {
protected:
    void SetUp() override { freshState(); }
    // appState() is shared by the whole test program, so a delimiter chosen here would otherwise
    // reach later tests.
    void TearDown() override { resetToStartValues(appState()); }

    // Static and separate from SetUp because the table test calls it again for each of its cases.
    static void freshState()
    {
        resetToStartValues(appState());
        // Leftovers of an earlier choice that opening the dialog must not keep.
        appState().FieldDelimOn = 1;
        // The opposite of what a record dialog starts with, so the check for Yes after opening can
        // only pass if the dialog set it.
        appState().RecEnd = RecordEnd::No;
    }

    std::unique_ptr<TDeliForm> open(const char* kind, const char* prompt)
    {
        return std::make_unique<TDeliForm>(token<DelimiterKind>(kind), prompt);
    }

    ScriptedDialogs m_dialogs;
};

// The button is looked up by its object name; findChild returns null for a name the form does not
// have.
void click(TDeliForm& form, const char* button)
{
    form.findChild<QRadioButton*>(button)->click();
}

void typeIntoDMemo1(TDeliForm& form, const QString& text)
{
    QTest::keyClicks(form.DMemo1, text);
}

// Sends the key code together with its text. The character U+00E4 must arrive in the state as the
// single byte 0xE4, not as its two UTF-8 bytes.
void typeUmlaut(TDeliForm& form)
{
    QTest::sendKeyEvent(QTest::Click, form.DMemo1, Qt::Key_Adiaeresis, QString::fromUtf8("ä"), Qt::NoModifier);
}

// One way of using the dialog and the state it must leave. Only the members belonging to the kind
// are compared; a null recEnd leaves the record end unchecked.
struct DelimCase {
    const char* title;
    const char* kind;
    std::function<void(TDeliForm&)> act;
    std::string delimiter;    // RecDelim, FieldDelim or TextDelim by kind
    std::string displayText;  // RecDelimText, FieldDelimText or TextDelimText
    const char* recEnd;       // checked for "RECORD" only
    int fieldDelimOn;
    bool crlfChecked;
};

// The delimiter alone does not identify the choice. CR/LF and a bare line feed both store "\n" for
// records; only the display text (x0Dx0A against x0A) and RecEnd (YES against NO) differ. For
// fields, CR/LF stores "\n" with the text x0A and sets FieldDelimOn to 2, where other choices give
// 1. A text delimiter left alone is empty but shown as x20.
const DelimCase DelimCases[] = {
    {"record closed at once", "RECORD", [](TDeliForm& f) { f.OKBtn->click(); }, "\n", "x0Dx0A", "YES", 0, true},
    {"record line feed", "RECORD", [](TDeliForm& f) { click(f, "OABtn"); }, "\n", "x0A", "NO", 0, false},
    {"record 0xFD", "RECORD", [](TDeliForm& f) { click(f, "FDBtn"); }, "\xFD", "xFD", "NO", 0, false},
    {"record typed ;", "RECORD", [](TDeliForm& f) { typeIntoDMemo1(f, ";"); }, ";", ";", "NO", 0, false},
    {"record typed umlaut", "RECORD", [](TDeliForm& f) { typeUmlaut(f); },
     "\xE4", "\xE4", "NO", 0, false},
    {"field TAB", "FIELD", [](TDeliForm& f) { click(f, "O9Btn"); }, "\t", "x09", nullptr, 1, false},
    {"field CR/LF", "FIELD", [](TDeliForm& f) { click(f, "CRLFBtn"); }, "\n", "x0A", nullptr, 2, true},
    {"field typed then deleted", "FIELD",
     [](TDeliForm& f) {
         // Deleting the typed character leaves an empty delimiter and an empty text; neither the
         // "|" nor a default comes back.
         typeIntoDMemo1(f, "|");
         QTest::keyClick(f.DMemo1, Qt::Key_Backspace);
     },
     "", "", nullptr, 1, false},
    {"text closed at once", "TEXT", [](TDeliForm& f) { f.OKBtn->click(); }, "", "x20", nullptr, 0, false},
    {"text typed quote", "TEXT", [](TDeliForm& f) { typeIntoDMemo1(f, "\""); }, "\"", "\"", nullptr, 0, false},
};

TEST_F(DeliFormTest, EachWayOfChoosingSetsTheDelimiterOfItsKind)
{
    for (const DelimCase& c : DelimCases) {
        SCOPED_TRACE(c.title);
        // Has to come before open, because building the dialog changes the state that is checked.
        freshState();
        auto form = open(c.kind, "Prompt");
        const std::string kind = c.kind;
        if (kind == "RECORD") {
            EXPECT_EQ(appState().RecEnd, RecordEnd::Yes);  // a record delimiter starts as CR/LF
        }
        c.act(*form);

        const AppState& s = appState();
        const auto& delimiter = kind == "RECORD" ? s.RecDelim : kind == "FIELD" ? s.FieldDelim : s.TextDelim;
        const auto& text = kind == "RECORD" ? s.RecDelimText : kind == "FIELD" ? s.FieldDelimText : s.TextDelimText;
        EXPECT_EQ(delimiter.str(), c.delimiter);
        EXPECT_EQ(text.str(), c.displayText);
        if (c.recEnd) {
            EXPECT_EQ(s.RecEnd, token<RecordEnd>(c.recEnd));
        }
        // The leftover 1 from freshState must be back at 0 for record and text dialogs.
        EXPECT_EQ(s.FieldDelimOn, c.fieldDelimOn);
        EXPECT_EQ(form->CRLFBtn->isChecked(), c.crlfChecked);
    }
}

TEST_F(DeliFormTest, ShowsItselfWithThePromptAndOkOnlyHidesIt)
{
    auto form = open("FIELD", "Wählen Sie hier den Feldbegrenzer:");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Delimiter");
    EXPECT_EQ(form->size(), QSize(439, 306));
    EXPECT_EQ(form->DMemo2->toPlainText(), QString::fromUtf8("Wählen Sie hier den Feldbegrenzer:"));
    EXPECT_EQ(form->DeliBox->title(), "ClickBox");
    EXPECT_EQ(form->FDBtn->text(), QString::fromUtf8(" ý      (xFD)"));
    EXPECT_EQ(form->FFBtn->text(), QString::fromUtf8(" ÿ      (xFF)"));
    EXPECT_EQ(form->DMemo1->maxLength(), 1);
    EXPECT_EQ(toolkit::windows().DeliForm, form.get());

    form->OKBtn->click();
    EXPECT_FALSE(form->isVisible());
    // OK hides the dialog without destroying it, so the registered pointer still leads to the same
    // object.
    EXPECT_EQ(toolkit::windows().DeliForm, form.get());
}

TEST_F(DeliFormTest, AtMostOneOfTheThirteenButtonsIsChecked)
{
    auto form = open("RECORD", "Prompt");
    click(*form, "O7Btn");
    click(*form, "FFBtn");
    int checked = 0;
    // A record dialog starts on CR/LF, so two earlier choices have to be cleared by the last
    // click. Counting over all radio buttons also catches one left outside the exclusive group.
    for (QRadioButton* button : form->findChildren<QRadioButton*>())
        checked += button->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(form->FFBtn->isChecked());
    EXPECT_EQ(appState().RecDelim, "\xFF");
}

TEST_F(DeliFormTest, TypingKeepsAnEarlierButtonCheckedWhileTheTypedCharacterIsInForce)
{
    auto form = open("FIELD", "Prompt");
    click(*form, "O7Btn");
    typeIntoDMemo1(*form, ";");
    // The checked button is therefore no proof of the delimiter in force; after typing, only the
    // state tells it.
    EXPECT_TRUE(form->O7Btn->isChecked());
    EXPECT_EQ(appState().FieldDelim, ";");
    EXPECT_EQ(appState().FieldDelimText, ";");
}

TEST_F(DeliFormTest, TheKeyboardStartsOnTheButtonsAndTabReachesTheTypingField)
{
    for (const char* kind : {"RECORD", "FIELD"}) {
        SCOPED_TRACE(kind);
        auto form = open(kind, "Prompt");
        // Qt reports no focus widget for a window that is not yet active, so the wait must come
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QWidget* start = QApplication::focusWidget();
        EXPECT_EQ(start, kind == std::string("RECORD") ? form->CRLFBtn : form->O7Btn);
        QTest::keyClick(start, Qt::Key_Tab);
        // Typed into whatever holds the focus, not into DMemo1 by name: the character reaches the
        // state only if a single Tab left the buttons for the typing field.
        QTest::keyClicks(QApplication::focusWidget(), ";");
        EXPECT_EQ(kind == std::string("RECORD") ? appState().RecDelim : appState().FieldDelim, ";");
    }
}

// The opener's kind and prompt hold, whatever the shared state says.
TEST_F(DeliFormTest, TakesItsKindAndPromptFromItsOpener)
{
    appState().DelimKind = DelimiterKind::Record;
    appState().DelimPrompt = "Alter Text";
    TDeliForm form(DelimiterKind::Field, "Wählen Sie hier den Feldbegrenzer:");
    EXPECT_EQ(form.DMemo2->toPlainText(), QString::fromUtf8("Wählen Sie hier den Feldbegrenzer:"));
    click(form, "O9Btn");
    EXPECT_EQ(appState().FieldDelim, "\t");
    // Still the start value: the click went to the field delimiter although the shared state names
    // the record kind.
    EXPECT_EQ(appState().RecDelim, "\n");
    EXPECT_EQ(appState().DelimKind, DelimiterKind::Record);
}

TEST_F(DeliFormTest, ANewDialogReplacesThePreviousOne)
{
    QWidget owner;
    // Created on the heap because its successor gets rid of it; the QPointer turns null at the
    // moment the object is destroyed.
    QPointer<TDeliForm> first = new TDeliForm(DelimiterKind::Text, "Erster", &owner);
    auto* second = new TDeliForm(DelimiterKind::Field, "Zweiter", &owner);
    // A deletion that was only posted takes effect here, as no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(toolkit::windows().DeliForm, second);
    // Deleting a child removes it from its owner, so owner does not delete it a second time at the
    // end of the test.
    delete second;
    EXPECT_TRUE(toolkit::windows().DeliForm.isNull());
}

} // namespace
