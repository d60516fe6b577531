// The options dialog's "Satzbeschreibung…": the copybook, code page and
// output form of a run through a record layout, with the scripted dialogs.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "layout/forms/tlayoutform.h"
#include "options/forms/toptionform.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

// Both books differ in one line: the third line of BadBook names a field without PIC, which is the
// line number the error message must give.
const char* const GoodBook = "       01  SALE.\n           05  KEYCODE  PIC X(4).\n";
const char* const BadBook = "       01  SALE.\n           05  KEYCODE  PIC X(4).\n           05  QTY  COMP-3 X.\n";

// The dialogs run against the shared state, which is reset around each test. The form is declared
// last, so it is destroyed while the scripted dialogs and the directory still exist.
class LayoutChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        appState().WorkDir = work.path();
    }
    void TearDown() override
    {
        // A dialog that was announced but did not come up fails the test here, even if its other
        // checks passed.
        dialogs.verify();
        resetToStartValues(appState());
    }

    // Options, then Satzbeschreibung…, where act chooses; then OK in the options.
    void choose(const std::function<void(TLayoutForm&)>& act)
    {
        // The inner expectation is registered while the options dialog is already up, just before
        // the click that opens the layout dialog. The click returns when act has closed that
        // dialog, so the state can be checked after choose.
        dialogs.expectModal("OptionForm", [this, act](QDialog& options) {
            dialogs.expectModal("LayoutForm", [act](QDialog& form) { act(static_cast<TLayoutForm&>(form)); });
            options.findChild<QPushButton*>("LayoutBtn")->click();
        });
        dialogs.showModal(options);
        dialogs.verify();
    }
    void pickBook(TLayoutForm& form, const std::string& name)
    {
        // The expectation has to be in place before the click, since the file dialog opens inside
        // it.
        dialogs.expectOpenFile("Satzbeschreibung", name);
        form.BookBtn->click();
    }

    TempDir work;
    ScriptedDialogs dialogs;
    TOptionForm options;
};

TEST_F(LayoutChoiceTest, OKMakesTheChoiceTheRunsAndTheDialogShowsItAgain)
{
    const std::string book = work.write("SALE.cpy", GoodBook);
    choose([&](TLayoutForm& form) {
        EXPECT_EQ(form.BookMemo->text(), "");
        EXPECT_TRUE(form.TextBox->isChecked());
        pickBook(form, book);
        // The entry is found by its stored code page, so the test does not depend on the order or
        // the captions of the list.
        form.PageBox->setCurrentIndex(form.PageBox->findData("273"));
        form.CsvBox->click();
        form.OKBtn->click();
    });
    // A reference, so the checks after the later showings see the state as it is then.
    const AppState& s = appState();
    EXPECT_EQ(s.CopybookFile, book);
    EXPECT_EQ(s.CopybookCodePage, "273");
    EXPECT_EQ(s.CopybookOutput, 1);
    EXPECT_EQ(platform::ansiToUtf8(s.OptionText.view()), "Satzbeschreibung SALE.cpy, Ausgabe CSV!");

    // Shown again it starts from the choice; Abbruch leaves it.
    choose([&](TLayoutForm& form) {
        EXPECT_EQ(form.BookMemo->text().toStdString(), book);
        EXPECT_EQ(form.PageBox->currentData().toString(), "273");
        EXPECT_TRUE(form.CsvBox->isChecked());
        // Two controls are changed before Abbruch, so a form that wrote its choices at the click
        // would be caught by the checks on the file and on the output, still 1.
        form.JsonBox->click();
        form.NoBookBtn->click();
        form.CancelBtn->click();
    });
    EXPECT_EQ(s.CopybookFile, book);
    EXPECT_EQ(s.CopybookOutput, 1);

    // Entfernen and OK: no layout any more.
    choose([&](TLayoutForm& form) {
        form.NoBookBtn->click();
        EXPECT_EQ(form.BookMemo->text(), "");
        form.OKBtn->click();
    });
    EXPECT_EQ(s.CopybookFile, "");
}

TEST_F(LayoutChoiceTest, ACopybookThatDoesNotParseIsSaidWithItsLineAndTheOldChoiceStays)
{
    const std::string good = work.write("SALE.cpy", GoodBook);
    const std::string bad = work.write("KUNDEN.cpy", BadBook);
    appState().CopybookFile = good;
    choose([&](TLayoutForm& form) {
        // The file dialog and the error box both come up within the one click, in this order. The
        // memo keeps the good path, so OK afterwards confirms the old choice.
        dialogs.expectOpenFile("Satzbeschreibung", bad).expectMessageBox("KUNDEN.cpy: Zeile 3: PIC erwartet", "ERROR");
        form.BookBtn->click();
        EXPECT_EQ(form.BookMemo->text().toStdString(), good);
        form.OKBtn->click();
    });
    EXPECT_EQ(appState().CopybookFile, good);
    EXPECT_EQ(dialogs.beeps.back(), platform::beep::CriticalStop);
}

// Every letter after "&" once in its dialog, each reaching its control.
std::multimap<QChar, QString> mnemonicsOf(const QWidget& window)
{
    // A multimap keeps a letter that occurs twice, which a map would hide. Letters are stored in
    // upper case, so "&t" and "&T" count as the same key.
    std::multimap<QChar, QString> letters;
    const auto add = [&](const QString& text) {
        const qsizetype at = text.indexOf('&');
        if (at >= 0 && at + 1 < text.size())
            letters.emplace(text[at + 1].toUpper(), text);
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        add(button->text());
    for (const QLabel* label : window.findChildren<QLabel*>())
        add(label->text());
    return letters;
}

TEST_F(LayoutChoiceTest, EveryMnemonicIsUniqueAndTheNewOneIsFreeInTheOptions)
{
    const std::multimap<QChar, QString> letters = mnemonicsOf(*options.LayoutForm);
    for (const auto& [letter, text] : letters)
        EXPECT_EQ(letters.count(letter), 1u) << text.toStdString();
    EXPECT_EQ(letters.size(), 8u);
    // The options' own buttons, not those of the dialogs it holds.
    std::multimap<QChar, QString> optionLetters;
    // The search goes down into child dialogs as well, so the test on window() is what keeps the
    // layout dialog's buttons out of the count.
    for (const QAbstractButton* button : options.findChildren<QAbstractButton*>())
        if (button->window() == &options && button->text().contains('&'))
            optionLetters.emplace(button->text()[button->text().indexOf('&') + 1].toUpper(), button->text());
    EXPECT_EQ(optionLetters.count('B'), 1u);
}

TEST_F(LayoutChoiceTest, TheKeyboardReachesEveryControl)
{
    TLayoutForm& form = *options.LayoutForm;
    form.show();
    form.activateWindow();
    // Mnemonics work in the active window, so the keys wait until the form is that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Text comes last because it is the form's starting choice: after CSV and JSON its key has
    // something to change too.
    for (const auto& [key, box] : {std::pair{Qt::Key_C, form.CsvBox}, {Qt::Key_J, form.JsonBox}, {Qt::Key_T, form.TextBox}}) {
        QTest::keyClick(&form, key, Qt::AltModifier);
        QTest::qWait(250);  // a mnemonic clicks its button after a short animation
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    }
    // The letter for the code page moves the focus to the list, where those before it click a
    // button.
    QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.PageBox);
    // No result is compared here: verify below shows that Alt+D opened the file dialog.
    dialogs.expectOpenFile("Satzbeschreibung", "");
    QTest::keyClick(&form, Qt::Key_D, Qt::AltModifier);
    QTest::qWait(250);
    dialogs.verify();
    form.hide();
}

} // namespace
