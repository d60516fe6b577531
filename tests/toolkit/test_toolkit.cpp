/*
 * Drives the toolkit's helpers on real Qt widgets: click handlers, the dispatch wrapper that turns
 * errors thrown in a handler into message dialogs, form activation, and the Alt letters that a top
 * window and its MDI children compete for. Dialogs run through ScriptedDialogs, so a test queues
 * the dialogs it expects before the action that opens them. The mnemonic tests that press keys
 * first wait until their window is active, then check which button's counter moved.
 */
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/bytefile.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "support/scripteddialogs.h"
#include "toolkit/dispatch.h"
#include "toolkit/form.h"
#include "toolkit/mdiframe.h"

namespace {

using platform::MsgDlgType;

TEST(Controls, CheckBoxSetFromCodeRunsItsClickHandlerOnlyWhenItsStateChanges)
{
    QCheckBox box;
    // Done before the handler is attached, so this change is not counted.
    box.setChecked(true);
    int clicks = 0;
    toolkit::onCheckClick(&box, [&] { ++clicks; });
    // Already checked, so nothing changes and the count stays 0. The uncheck below makes it 1, and
    // click(), which checks the box again, makes it 2.
    box.setChecked(true);
    EXPECT_EQ(clicks, 0);
    box.setChecked(false);
    EXPECT_EQ(clicks, 1);
    box.click();
    EXPECT_EQ(clicks, 2);
}

TEST(Controls, RadioCheckedFromCodeUnchecksItsSiblingsAndRunsItsHandlerWhenNotCheckedBefore)
{
    QWidget parent;
    auto* a = new QRadioButton("a", &parent);
    auto* b = new QRadioButton("b", &parent);
    // Checked before the handlers are attached, so that b has a sibling to uncheck and aClicks
    // starts from 0.
    a->setChecked(true);
    int aClicks = 0;
    int bClicks = 0;
    toolkit::onRadioClick(a, [&] { ++aClicks; });
    toolkit::onRadioClick(b, [&] { ++bClicks; });
    // Both buttons share a parent, so Qt treats them as one exclusive group and unchecks a. Losing
    // the check must not run a's handler, which the last line of the test confirms.
    b->setChecked(true);
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(bClicks, 1);
    b->setChecked(true);
    EXPECT_EQ(bClicks, 1);
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so clearing the
    // whole group takes this helper.
    toolkit::uncheck(b);
    EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(aClicks, 0);
}

TEST(Dispatch, InputOutputErrorEndsTheHandlerWithAGermanMessageNamingFileAndCause)
{
    ScriptedDialogs dialogs;
    dialogs.expectMessageDialog("E/A-Fehler: KUNDEN.DAT: Datei oder Verzeichnis nicht gefunden", MsgDlgType::Error);
    bool after = false;
    toolkit::dispatch([&] {
        platform::ByteFile file;
        // The test relies on the working directory having no KUNDEN.DAT. The failing open leaves
        // the lambda at once, so after stays false.
        file.open("KUNDEN.DAT");
        after = true;
    });
    EXPECT_FALSE(after);
}

TEST(Dispatch, ConversionErrorOfAButtonHandlerIsShownAndTheProgramGoesOn)
{
    ScriptedDialogs dialogs;
    dialogs.expectMessageDialog("'abc' ist kein gültiger Integerwert", MsgDlgType::Error);
    QPushButton button;
    int reached = 0;
    // There is no dispatch call here: onClick itself has to catch the error. The count of 1 shows
    // that the handler started and was left at the conversion.
    toolkit::onClick(&button, [&] {
        ++reached;
        (void)platform::strToInt("abc");
        ++reached;
    });
    button.click();
    EXPECT_EQ(reached, 1);
}

// Counts how often the FormActivate hook runs, to show that a form shown twice is activated twice
// and not just when first shown.
class ActivationCounter : public toolkit::Form {
public:
    int activations = 0;

protected:
    void FormActivate() override { ++activations; }
};

TEST(Forms, ModalFormThroughTheServiceRunsItsActivationEachTime)
{
    ScriptedDialogs dialogs;
    ActivationCounter form;
    form.setObjectName("Counter");
    // One expectation for each showModal below, matched by the object name set above.
    dialogs.expectModal("Counter").expectModal("Counter");
    dialogs.showModal(form);
    dialogs.showModal(form);
    EXPECT_EQ(form.activations, 2);
}

TEST(Scripts, UnexpectedDialogFailsTheTestWithItsText)
{
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // Declared after the reporter and so destroyed before it: the failure for the input box
        // that never came is raised at the end of this block and must still be intercepted.
        ScriptedDialogs dialogs;
        dialogs.messageBox("Unerwartet!", "ERROR", platform::MsgIcon::Stop);
        dialogs.expectInputBox("InputBox", "Satz_Länge:", "80");
    }
    // Failure 0 is the message box nobody expected, failure 1 the expected input box that was
    // never asked for.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Unerwartet!"), std::string::npos);
    EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find("Satz_Länge:"), std::string::npos);
}

// A child window whose only button claims Alt+V, the same letter as "Kon&vert" in the windows
// around it.
class ChildWithButtons : public toolkit::ChildForm {
public:
    ChildWithButtons()
    {
        auto* layout = new QVBoxLayout(this);
        next = new QPushButton("&Vwärts", this);
        layout->addWidget(next);
    }
    QPushButton* next;
};

TEST(Mnemonics, TheActiveChildWindowsLetterWinsOverTheFrames)
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* convert = new QPushButton("Kon&vert", &top);
    auto* exit = new QPushButton("E&xit", &top);
    auto* frame = new toolkit::MdiFrame(&top);
    layout->addWidget(convert);
    layout->addWidget(exit);
    layout->addWidget(frame);
    top.resize(800, 600);
    top.show();

    int nextPages = 0;
    int converts = 0;
    QObject::connect(convert, &QPushButton::clicked, [&] { ++converts; });
    auto* child = new ChildWithButtons;
    QObject::connect(child->next, &QPushButton::clicked, [&] { ++nextPages; });
    frame->addChild(child);
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));

    child->next->setFocus();
    // Both captions ask for V. The active child gets it and convert is left with an empty
    // shortcut, while exit keeps X because nothing competes for it.
    EXPECT_EQ(child->next->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
    EXPECT_EQ(convert->shortcut(), QKeySequence());
    QTest::keyClick(&top, Qt::Key_V, Qt::AltModifier);
    QTest::qWait(250);  // a mnemonic clicks its button after a short animation
    EXPECT_EQ(nextPages, 1);
    EXPECT_EQ(converts, 0);
    EXPECT_EQ(exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));

    // With the child gone V must return to convert. The pending events are processed first, so
    // that the close has taken effect before the key is pressed.
    frame->activeSubWindow()->close();
    QCoreApplication::processEvents();
    exit->setFocus();
    QTest::keyClick(&top, Qt::Key_V, Qt::AltModifier);
    QTest::qWait(250);  // a mnemonic clicks its button after a short animation
    EXPECT_EQ(converts, 1);
}

TEST(Mnemonics, F6MovesTheKeyboardToTheFramesButtonsWhoseLettersThenWin)
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* convert = new QPushButton("Kon&vert", &top);
    auto* frame = new toolkit::MdiFrame(&top);
    layout->addWidget(convert);
    layout->addWidget(frame);
    top.resize(800, 600);
    top.show();
    int nextPages = 0;
    int converts = 0;
    QObject::connect(convert, &QPushButton::clicked, [&] { ++converts; });
    auto* child = new ChildWithButtons;
    QObject::connect(child->next, &QPushButton::clicked, [&] { ++nextPages; });
    frame->addChild(child);
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    child->next->setFocus();

    // Sends the key to whichever widget has the focus at that moment, so the same call tests both
    // sides of each F6.
    const auto altV = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        QTest::qWait(250);  // a mnemonic clicks its button after a short animation
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), convert);
    altV();
    EXPECT_EQ(converts, 1);
    EXPECT_EQ(nextPages, 0);

    // The second F6 leads back into the child. Focus is still inside top but no longer on convert,
    // and the next Alt+V raises nextPages instead of converts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget()->window(), &top);
    EXPECT_NE(QApplication::focusWidget(), convert);
    altV();
    EXPECT_EQ(nextPages, 1);
    EXPECT_EQ(converts, 1);
}

TEST(Mnemonics, DialogsOwnedByTheFrameKeepTheirLettersWhileAChildIsActive)
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* frame = new toolkit::MdiFrame(&top);
    layout->addWidget(frame);
    top.resize(800, 600);
    // The dialogs the main window owns, such as the translation and file-type dialogs.
    toolkit::Form dialog(&top);
    auto* none = new QRadioButton("&Keine_Übers.", &dialog);
    auto* variable = new QRadioButton("&VARIABEL", &dialog);
    auto* ok = new QPushButton("O&K", &dialog);
    top.show();

    auto* viewer = new ChildWithButtons;  // "&Vwärts"
    auto* copy = new QPushButton("&Kopie", viewer);
    viewer->layout()->addWidget(copy);
    frame->addChild(viewer);

    // K is claimed once in the active child and twice in the dialog, and all three keep it: the
    // dialog is a window of its own, so its letters do not compete with the child's.
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::ALT | Qt::Key_K));
    EXPECT_EQ(none->shortcut(), QKeySequence(Qt::ALT | Qt::Key_K));
    EXPECT_EQ(ok->shortcut(), QKeySequence(Qt::ALT | Qt::Key_K));
    EXPECT_EQ(variable->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
}

TEST(Mnemonics, AnExplicitMnemonicReplacesTheFirstLetter)
{
    QWidget top;
    auto* ansi = new QRadioButton("&A&NSI", &top);
    // The caption marks two letters. The explicit Alt+N has to survive settleMnemonics, which
    // would otherwise be free to go by the first mark, A.
    toolkit::setMnemonic(ansi, QKeySequence(Qt::ALT | Qt::Key_N));
    toolkit::settleMnemonics(&top, nullptr);
    EXPECT_EQ(ansi->shortcut(), QKeySequence(Qt::ALT | Qt::Key_N));
}

} // namespace
