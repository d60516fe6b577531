/*
 * Drives the dialog that chooses character set, fixed or variable records and CR/LF line ends, and
 * checks what each choice does to the shared state. Choosing variable records opens the delimiter
 * dialog as a child; its result comes back through RecEnd, which the CR/LF buttons read when the
 * dialog is activated again. Most tests script the answers to further dialogs, while those
 * concerned with the active window put the real dialog service in place for a time. The fixture
 * keeps the conversion table and the current directory in two separate temporary directories.
 */
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "state/appstate.h"
#include "input/forms/tftbox.h"
#include "delimiter/forms/tdeliform.h"
#include "platform/filesys.h"
#include "support/onscreen.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "toolkit/qtdialogservice.h"

namespace {

using platform::MsgDlgType;
using platform::beep::Default;

// Counts the entries of /proc/self/fd, so it needs Linux. Listing the directory takes a descriptor
// of its own, but it does so on each call, so differences between two counts are exact.
long openFileCount()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

// Maps each code to 255 minus itself, for example 0x00 to 0xFF and 0xC1 (193) to 0x3E (62). A
// loaded table can thus be told from one still filled with zeros.
std::string ebcToAnsBytes()
{
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(255 - i);
    return bytes;
}

class FTBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        // The table lies only in StartDir while the current directory is m_work, so loading it
        // succeeds only if it is looked up in StartDir.
        m_start.write("ebctoans.con", ebcToAnsBytes());
        appState().StartDir = m_start.path();
        appState().WorkDir = m_work.path();
        platform::setCurrentDir(m_work.path());
    }
    void TearDown() override
    {
        // The current directory belongs to the whole process and must leave m_work before that
        // directory object is destroyed with the fixture.
        platform::setCurrentDir(m_oldDir);
        resetToStartValues(appState());
    }

    // Shows the dialog modally through the service and lets choose run in it.
    void show(const std::function<void(TFTBox&)>& choose = {})
    {
        // Capturing choose by reference is sound because the scripted step runs inside showModal
        // below, before this method returns.
        m_dialogs.expectModal("FTBox", [&](QDialog& form) {
            if (choose)
                choose(static_cast<TFTBox&>(form));
        });
        m_dialogs.showModal(m_box);
    }

    TempDir m_start;
    TempDir m_work;
    std::string m_oldDir;
    ScriptedDialogs m_dialogs;
    // Declared last and therefore destroyed first, while the scripted dialogs and both directories
    // still exist.
    TFTBox m_box;
};

TEST_F(FTBoxTest, TheCrLfGroupFollowsRecEndAtEachActivationTheOthersKeepTheirChoice)
{
    appState().RecEnd = RecordEnd::No;  // a fixed file without line ends was measured
    show([](TFTBox& box) { box.FTAsciiBtn->click(); });
    EXPECT_TRUE(m_box.CRNoBtn->isChecked());
    EXPECT_EQ(m_dialogs.beeps, std::vector<int>{Default});

    appState().RecEnd = RecordEnd::Yes;
    // The same dialog object is shown a second time, with no choice made in it, so any change in
    // its buttons comes from the activation alone.
    show();
    EXPECT_TRUE(m_box.CRYesBtn->isChecked());
    EXPECT_TRUE(m_box.FTAsciiBtn->isChecked());
    EXPECT_EQ(appState().RecType, CharacterSet::Ascii);
}

TEST_F(FTBoxTest, EbcdicLoadsTheDisplayTableAndAnsiOrAsciiCloseItsFile)
{
    // The baseline is taken before the dialog appears; the checks below look only at the
    // difference.
    const long before = openFileCount();
    show([&](TFTBox& box) {
        box.FTEbcBtn->click();
        // The table file stays open for as long as EBCDIC is the choice, not just while it is
        // read.
        EXPECT_EQ(openFileCount(), before + 1);
        box.FTAsciiBtn->click();
        EXPECT_EQ(openFileCount(), before);
        EXPECT_EQ(appState().TableLoaded, 0);
        // Chosen again so that the dialog is left with EBCDIC in force; the checks after it
        // therefore expect a loaded table and one more open file.
        box.FTEbcBtn->click();
    });
    const AppState& s = appState();
    EXPECT_EQ(s.RecType, CharacterSet::Ebcdic);
    EXPECT_EQ(s.EbcToAnsTable[0x00], 0xFF);
    EXPECT_EQ(s.EbcToAnsTable[0xC1], 0x3E);
    EXPECT_EQ(s.TableLoaded, 1);
    EXPECT_EQ(openFileCount(), before + 1);
    // Loading the table for display does not select a translation.
    EXPECT_EQ(s.TransName, Translation::None);
    EXPECT_EQ(platform::currentDir(), m_work.path());
}

TEST_F(FTBoxTest, MissingEbcdicTableFallsBackToAnsi)
{
    platform::deleteFile(m_start.file("ebctoans.con"));
    // The message box comes up during the click, while the dialog is still open, so it is scripted
    // as the second step.
    m_dialogs.expectModal("FTBox", [](QDialog& form) { static_cast<TFTBox&>(form).FTEbcBtn->click(); })
        .expectMessageBox("Conversion_Table nicht gefunden! ", "ERROR");
    m_dialogs.showModal(m_box);
    EXPECT_EQ(appState().RecType, CharacterSet::Ansi);
    EXPECT_TRUE(m_box.FTAnsiBtn->isChecked());
    // After the failed load the table is still all zeros, and nothing is marked as loaded.
    EXPECT_EQ(appState().EbcToAnsTable, CodeTable{});
    EXPECT_EQ(appState().TableLoaded, 0);
    EXPECT_EQ(platform::currentDir(), m_work.path());
}

TEST_F(FTBoxTest, VariableWhileADbaseTableIsOpenStaysFixed)
{
    // The flag alone decides; no table has to be opened for the refusal.
    appState().DbfOpen = 1;
    m_dialogs.expectModal("FTBox", [](QDialog& form) { static_cast<TFTBox&>(form).FTVarBtn->click(); })
        .expectMessageBox("dbase-files sind fix!", "Error");
    m_dialogs.showModal(m_box);
    EXPECT_EQ(appState().RecForm, RecordForm::Fix);
    EXPECT_TRUE(m_box.FTFixBtn->isChecked());
    // The refusal comes before the delimiter dialog would be built, so none may be registered.
    EXPECT_TRUE(toolkit::windows().DeliForm.isNull());
}

TEST_F(FTBoxTest, VariableOpensTheDelimiterDialogForTheRecordDelimiter)
{
    show([](TFTBox& box) { box.FTVarBtn->click(); });
    const AppState& s = appState();
    EXPECT_EQ(s.RecForm, RecordForm::Variable);
    EXPECT_EQ(s.DelimKind, DelimiterKind::Record);
    ASSERT_NE(toolkit::windows().DeliForm, nullptr);
    EXPECT_TRUE(toolkit::windows().DeliForm->isVisible());
    // As a child of the box the delimiter dialog is destroyed along with it.
    EXPECT_EQ(toolkit::windows().DeliForm->parentWidget(), &m_box);
    EXPECT_EQ(toolkit::windows().DeliForm->DMemo2->toPlainText(), QString::fromUtf8("Wählen Sie hier den Satzbegrenzer:"));
    EXPECT_EQ(s.RecDelimText, "x0Dx0A");
    EXPECT_EQ(s.DataOpen, 0);

    // The dialog becomes active again with CR/LF records chosen in the delimiter dialog.
    toolkit::windows().DeliForm->findChild<QRadioButton*>("O9Btn")->click();
    EXPECT_EQ(s.RecEnd, RecordEnd::No);
    show();
    EXPECT_TRUE(m_box.CRNoBtn->isChecked());
}

TEST_F(FTBoxTest, VariableWhileADataFileIsOpenWarnsAndClosesTheFile)
{
    AppState& s = appState();
    s.DataFile.open(m_work.write("KUNDEN.DAT", "ABC\r\n"));
    // The open file and its flag are separate values, and the dialog has to reset both.
    s.DataOpen = 1;
    m_dialogs.expectModal("FTBox", [](QDialog& form) { static_cast<TFTBox&>(form).FTVarBtn->click(); })
        .expectMessageDialog("Öffne Datei mit var. Satzlänge!", MsgDlgType::Warning);
    m_dialogs.showModal(m_box);
    EXPECT_NE(toolkit::windows().DeliForm, nullptr);
    EXPECT_FALSE(s.DataFile.isOpen());
    EXPECT_EQ(s.DataOpen, 0);
    EXPECT_TRUE(toolkit::windows().EditForm.isNull());
}

TEST_F(FTBoxTest, AfterTheWarningTheKeyboardGoesToTheDelimiterDialog)
{
    // The real dialogs on screen: the warning comes while the delimiter dialog
    // is still waiting for the window system to give it the keyboard.
    toolkit::QtDialogService screen;
    appState().UI = &screen;
    // The dialog service is reachable in two places, the installed one and appState().UI, and both
    // must be switched. The call returns the previous service, which is kept for switching back.
    toolkit::DialogService* scripted = toolkit::installDialogService(&screen);
    m_box.show();
    m_box.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m_box; }));
    appState().DataOpen = 1;
    // The click below does not return until the warning is closed, so the timer has to be started
    // first; it fires inside the warning's own event loop and accepts it.
    QTimer::singleShot(50, [] {
        if (auto* warning = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            warning->accept();
    });
    m_box.FTVarBtn->click();
    ASSERT_NE(toolkit::windows().DeliForm, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == toolkit::windows().DeliForm; }, 2000));
    // Both places go back to the scripted service before screen leaves its scope, since the
    // fixture's dialog lives longer than it does.
    toolkit::installDialogService(scripted);
    appState().UI = &m_dialogs;
    m_dialogs.beeps.clear();
    m_box.hide();
}

TEST_F(FTBoxTest, AnsiHasTheMnemonicNBecauseAsciiHasA)
{
    m_box.show();
    m_box.activateWindow();
    // Mnemonics work only in the active window, so keys sent earlier would have no effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_box));
    QTest::keyClick(&m_box, Qt::Key_A, Qt::AltModifier);
    QTest::qWait(250);  // a mnemonic clicks its button after a short animation
    EXPECT_TRUE(m_box.FTAsciiBtn->isChecked());
    QTest::keyClick(&m_box, Qt::Key_N, Qt::AltModifier);
    QTest::qWait(250);
    EXPECT_TRUE(m_box.FTAnsiBtn->isChecked());
    EXPECT_EQ(appState().RecType, CharacterSet::Ansi);
}

TEST_F(FTBoxTest, OkClosesTheDialogWithABeep)
{
    m_box.show();
    // Only the beep of the OK click is to be counted, not what showing the dialog may have
    // recorded.
    m_dialogs.beeps.clear();
    m_box.FTOkBtn->click();
    EXPECT_FALSE(m_box.isVisible());
    EXPECT_EQ(m_box.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialogs.beeps, std::vector<int>{Default});
}

} // namespace

namespace {

// On screen with the real dialogs: coming back from the delimiter dialog, the
// CR/LF group follows what was chosen there; coming back from another
// program, the dialog runs nothing of its own.
TEST_F(FTBoxTest, OnScreenTheCrLfGroupFollowsTheDelimiterDialogNotAnotherProgram)
{
    OnScreen screen(m_dialogs);
    OtherProgram other;
    other.show();
    ASSERT_TRUE(giveKeyboard(other));
    AppState& s = appState();
    s.RecEnd = RecordEnd::Yes;
    // A failed ASSERT leaves only the lambda, not the test; this flag shows afterwards whether the
    // steps ran to their end.
    bool done = false;
    // showModal blocks, so the steps are queued beforehand and run in its event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(becomesActive(m_box));
        EXPECT_TRUE(m_box.CRYesBtn->isChecked());
        QTest::mouseClick(m_box.FTVarBtn, Qt::LeftButton);
        ASSERT_NE(toolkit::windows().DeliForm, nullptr);
        ASSERT_TRUE(becomesActive(*toolkit::windows().DeliForm));
        QTest::mouseClick(toolkit::windows().DeliForm->findChild<QRadioButton*>("O9Btn"), Qt::LeftButton);
        QTest::mouseClick(toolkit::windows().DeliForm->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
        // The CR/LF buttons are updated by this activation, so they must not be read before it has
        // happened.
        ASSERT_TRUE(becomesActive(m_box));
        EXPECT_EQ(s.RecEnd, RecordEnd::No);
        EXPECT_TRUE(m_box.CRNoBtn->isChecked());

        ASSERT_TRUE(giveKeyboard(other));
        // Set against the button now checked: if returning from the other window read the state,
        // CRYesBtn would be checked and the expectation below would fail.
        s.RecEnd = RecordEnd::Yes;  // what the dialog's activation would read
        ASSERT_TRUE(giveKeyboard(m_box));
        EXPECT_TRUE(m_box.CRNoBtn->isChecked());
        done = true;
        // Closes the dialog, which lets showModal return to the test.
        m_box.FTOkBtn->click();
    });
    screen.service().showModal(m_box);
    EXPECT_TRUE(done);
    EXPECT_EQ(s.RecForm, RecordForm::Variable);
    EXPECT_EQ(s.RecDelim, "\t");
}

} // namespace
