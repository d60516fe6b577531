/*
 * Drives the main window through its buttons and commands and compares what it shows, logs and
 * leaves in the shared state. The plain tests reset appState() and build a bare TMainForm, while
 * MainCommandsTest also registers the file type and translation dialogs in toolkit::windows() and
 * works in temporary directories. The answer to a modal dialog has to be queued in ScriptedDialogs
 * before the click or command that opens it. Results are read back from the log lines, the status
 * label, appState() and toolkit::windows().
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "state/appstate.h"
#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "input/forms/tftbox.h"
#include "delimiter/forms/tdeliform.h"
#include "toolkit/windows.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"
#include "platform/filesys.h"
#include "support/captions.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

// Expected look of one button. The name is the Qt object name used for the lookup; caption and
// hint are UTF-8, and the & that marks the shortcut key is part of the compared caption.
struct ButtonRow {
    const char* name;
    const char* caption;
    const char* hint;
};

TEST(MainForm, CaptionButtonBarLogAndStatusLine)
{
    resetToStartValues(appState());
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), "Zandor v1.5d - TextMode ");
    // As drawn, or wider where the frame needs it to hold the largest document window.
    EXPECT_GE(form.width(), 641);
    EXPECT_EQ(form.height(), 434);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());

    const ButtonRow rows[] = {
        {"FileTBt", "&DateiTyp", "besagt, welchen Dateityp Sie öffnen"},
        {"Openbt", "&Öffnen", "öffnet eine Datei"},
        {"TransBt", "&Übersetze", "wenn Sie Code konvertieren ..."},
        {"OptBtn", "Optio&nen", "hilfreiche Optionen"},
        {"ConvertBtn", "Kon&vert", "start Konvertierung"},
        {"TileBt", "T&eile", "Fenster in Position"},
        {"ZdAbout", "&About", "der Autor"},
        {"HelpBtn", "&Hilfe", "etwas Hilfe muß sein..."},
        {"ExitBt", "E&xit", "Bye Bye"},
        {"PrintBt", "Print&Log", ""},
    };
    for (const ButtonRow& row : rows) {
        auto* button = form.findChild<QPushButton*>(row.name);
        // An ASSERT, because the next lines dereference the button; the name in the output tells
        // which row failed.
        ASSERT_NE(button, nullptr) << row.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(row.hint));
    }
    EXPECT_EQ(cutCaptions(form), std::vector<std::string>{});
    auto* sound = form.findChild<QCheckBox*>("MFBox1");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->text(), "&SOUND ON/OFF");
    EXPECT_TRUE(sound->isChecked());

    auto* log = form.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Asked for by name, so that it is the same face on every machine, and one
    // of fixed pitch whatever the desktop's own fixed font is.
    EXPECT_EQ(log->font().family(), "Courier New");
    EXPECT_TRUE(QFontInfo(log->font()).fixedPitch()) << QFontInfo(log->font()).family().toStdString();
    // A fresh log holds one empty line rather than none. Line counts elsewhere build on this, and
    // newLogLines() below drops exactly that line.
    EXPECT_EQ(form.LogLines(), QStringList{""});
    form.Log("DateiTyp  =ANSI");
    EXPECT_EQ(form.LogLines(), (QStringList{"", "DateiTyp  =ANSI"}));

    // Two calls in a row show that a new status replaces the old one instead of being added to it.
    form.SetStatus("/daten/KUNDEN.DAT");
    form.SetStatus("Ini Alles! Außer DateiTyp!!!");
    EXPECT_EQ(form.findChild<QLabel*>("MainLab1")->text(), "Ini Alles! Außer DateiTyp!!!");
}

TEST(MainForm, PrintLogPrintsEveryLogLine)
{
    resetToStartValues(appState());
    TempDir dir;
    TMainForm form;
    for (int i = 1; i <= 70; ++i)
        form.Log(QString("Zeile %1").arg(i));
    ScriptedDialogs dialogs;
    // The print dialog has to be answered before the click, and the answer sends the output to a
    // file in the temporary directory, so that its existence can be checked.
    dialogs.expectPrint(dir.file("log.pdf"));
    form.findChild<QPushButton*>("PrintBt")->click();
    EXPECT_TRUE(platform::fileExists(dir.file("log.pdf")));
}

TEST(MainForm, HelpShowsTheHelpFileFromTheStartDirectoryAndReturnsToTheWorkingDirectory)
{
    resetToStartValues(appState());
    const std::string oldDir = platform::currentDir();
    TempDir start;
    TempDir work;
    start.write("korbel.hlp", "<html><body><h1>Inhalt</h1><p>Hilfe zu Zandor</p></body></html>");
    // Two different directories make the two effects distinguishable: the help text exists only
    // under StartDir, while the current directory must end up at WorkDir.
    appState().StartDir = start.path();
    appState().WorkDir = work.path();
    TMainForm form;
    ScriptedDialogs dialogs;
    form.findChild<QPushButton*>("HelpBtn")->click();
    auto* help = form.findChild<QTextBrowser*>("HelpText");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->toPlainText().contains("Hilfe zu Zandor"));
    EXPECT_EQ(platform::currentDir(), work.path());
    // Escape closes the help window, as it closes the program's dialogs.
    QWidget* helpWindow = help->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(helpWindow));
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(helpWindow->isVisible());

    // Without a help file the command says so and still returns to the working directory.
    appState().StartDir = work.path();
    // The help file was written to the start directory only, so StartDir now points to a place
    // without it.
    dialogs.expectMessageDialog("", platform::MsgDlgType::Error);
    form.findChild<QPushButton*>("HelpBtn")->click();
    EXPECT_EQ(platform::currentDir(), work.path());
    // Leave the temporary directory before the TempDir objects go out of scope at the end of the
    // test.
    platform::setCurrentDir(oldDir);
}

} // namespace

namespace {

// The main window with its long-lived dialogs, as start-up creates them.
class MainCommandsTest : public ::testing::Test {
protected:
    // The form already exists here, as it is a member. The state is reset before StartDir and
    // WorkDir are set, since a later reset would discard them. The dialogs get the form as their
    // parent, so Qt deletes them together with it.
    void SetUp() override
    {
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        appState().StartDir = m_start.path();
        appState().WorkDir = m_work.path();
        platform::setCurrentDir(m_work.path());
        toolkit::windows().TransBox = new TTransBox(&form);
        toolkit::windows().FTBox = new TFTBox(&form);
    }
    // Runs before the members are destroyed, so the process has left m_work by the time that
    // directory goes away.
    void TearDown() override
    {
        platform::setCurrentDir(m_oldDir);
        resetToStartValues(appState());
    }
    // Skips the empty line with which each log begins, so tests compare only what their commands
    // have added.
    [[nodiscard]] QStringList newLogLines() const { return form.LogLines().mid(1); }

    std::string m_oldDir;
    TempDir m_start;
    TempDir m_work;
    // Declared after the directories and therefore destroyed before them, along with its child
    // dialogs.
    TMainForm form;
};

TEST_F(MainCommandsTest, FileTypeDialogClosedWithTheStartSettingsLogsThreeLines)
{
    ScriptedDialogs dialogs;
    dialogs.expectModal("FTBox", [](QDialog& box) { box.findChild<QPushButton*>("FTOkBtn")->click(); });
    form.findChild<QPushButton*>("FileTBt")->click();
    EXPECT_EQ(newLogLines(), (QStringList{"DateiTyp  =ANSI", "Satzlänge =FIX", "CRLF = JA !"}));
}

TEST_F(MainCommandsTest, VariableRecordsLogTheirDelimiterAsTheThirdOfFourLines)
{
    ScriptedDialogs dialogs;
    dialogs.expectModal("FTBox", [](QDialog& box) {
        // Choosing variable records brings up the delimiter dialog, which the script then finds
        // through toolkit::windows(). A failing ASSERT_NE in here leaves only the lambda, not the
        // whole test.
        box.findChild<QRadioButton*>("FTVarBtn")->click();
        auto* delimiters = toolkit::windows().DeliForm.data();
        ASSERT_NE(delimiters, nullptr);
        delimiters->findChild<QRadioButton*>("O9Btn")->click();
    });
    form.FileTypeCommand();
    EXPECT_EQ(newLogLines(), (QStringList{"DateiTyp  =ANSI", "Satzlänge =VARIABLE", "SatzBegrenzer=x09",
                                          "CRLF = NEIN  !"}));
}

TEST_F(MainCommandsTest, TranslateClosedWithoutAChoiceLogsNone)
{
    // A translation table has one byte for each of the 256 byte values. It is placed in the start
    // directory, not in the working directory.
    m_start.write("ebctoasc.con", std::string(256, 'a'));
    ScriptedDialogs dialogs;
    dialogs.expectModal("TransBox", [](QDialog& box) { box.findChild<QRadioButton*>("EBC2ACS")->click(); });
    // The second dialog is closed with nothing picked. It must log NONE although the first round
    // chose a table, so a choice does not carry over.
    dialogs.expectModal("TransBox");
    form.TranslateCommand();
    form.TranslateCommand();
    EXPECT_EQ(newLogLines(), (QStringList{"Translate=EBCTOASC", "Translate=NONE"}));
}

} // namespace

namespace {

TEST_F(MainCommandsTest, OpeningTwoFilesKeepsBothPairsOfLogLinesAndShowsTheViewer)
{
    const std::string first = m_work.write("KUNDEN.DAT", "0123456789\r\n0123456789\r\n");
    const std::string second = m_work.write("ARTIKEL.TXT", "abc\r\n");
    ScriptedDialogs dialogs;
    // Files shorter than a page show all their records with "Letzter Satz!".
    dialogs.expectOpenFile("Zandor v1.5d", first).expectMessageBox("Letzter Satz!", "ERROR");
    // Expectations are queued in the order of the clicks, each open dialog followed by its own
    // message box.
    dialogs.expectOpenFile("Zandor v1.5d", second).expectMessageBox("Letzter Satz!", "ERROR");
    form.findChild<QPushButton*>("Openbt")->click();
    form.findChild<QPushButton*>("Openbt")->click();
    EXPECT_EQ(newLogLines(), (QStringList{"Öffne_DAT_Datei", QString::fromStdString(first), "Öffne_TXT_Datei",
                                          QString::fromStdString(second)}));
    ASSERT_NE(toolkit::windows().EditForm, nullptr);
    // The length comes from the second file and includes the line end: "abc" plus CR and LF is 5,
    // whereas the first file would give 12.
    EXPECT_EQ(appState().RecLen, 5);
    EXPECT_EQ(form.findChild<QLabel*>("MainLab1")->text(), QString::fromStdString(second));
}

} // namespace

namespace {

TEST_F(MainCommandsTest, ChoosingVariableRecordsClosesTheOpenDataFileAndItsViewer)
{
    const std::string file = m_work.write("KUNDEN.DAT", "0123456789\r\n0123456789\r\n");
    ScriptedDialogs dialogs;
    dialogs.expectOpenFile("Zandor v1.5d", file).expectMessageBox("Letzter Satz!", "ERROR");
    form.OpenCommand();
    // Confirms that a viewer is there to be closed; without it the empty list below would prove
    // nothing.
    ASSERT_EQ(form.Frame()->subWindowList().size(), 1);

    dialogs.expectModal("FTBox", [](QDialog& box) { box.findChild<QRadioButton*>("FTVarBtn")->click(); })
        .expectMessageDialog("Öffne Datei mit var. Satzlänge!", platform::MsgDlgType::Warning);
    form.FileTypeCommand();
    // Qt carries out a deferred deletion only when the event is delivered, so it is forced here
    // before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.Frame()->subWindowList().isEmpty());
    EXPECT_TRUE(toolkit::windows().EditForm.isNull());
    EXPECT_EQ(appState().DataOpen, 0);
    // Closing must leave the data file's content as it was written.
    EXPECT_EQ(std::string(m_work.read("KUNDEN.DAT")), "0123456789\r\n0123456789\r\n");
}

} // namespace
