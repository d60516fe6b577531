// The file info window and the log window, on real files.
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "state/appstate.h"
#include "app/forms/tmainform.h"
#include "input/scandatafile.h"
#include "platform/filesys.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/tfiform.h"
#include "viewers/forms/tlogform.h"
#include "viewers/hexlogtemplate.h"
#include "viewers/viewersfromstate.h"
#include "support/tokens.h"

namespace {

using platform::MsgDlgType;
using platform::beep::CriticalStop;
using Lines = std::vector<std::string>;

const std::string TemplateError = "Laden von `hexlog.ini´ gescheitert!!!";

// Shared ground for the window tests. They talk to the code under test through the global
// AppState, so SetUp resets it and points WorkDir at one temporary folder and WinDir at another.
// WinDir starts without a template: a test that needs one has to install or write it first, and
// MissingTemplateLeavesOnlyTheFileName relies on its absence.
class InfoLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        // The current directory belongs to the whole process, so it is kept here and put back in
        // TearDown, which runs before the TempDir members are destroyed.
        m_previousDir = platform::currentDir();
        AppState& s = appState();
        s.WinDir = winDir.path();
        s.WorkDir = data.path();
        s.StartDir = ZANDOR_DATA_DIR;
        platform::setCurrentDir(data.path());
    }
    void TearDown() override
    {
        // Windows closed with deleteLater are freed only when their DeferredDelete events are
        // delivered, and no event loop runs between tests. Doing it before the reset lets their
        // destructors still see the state they worked with.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetToStartValues(appState());
        platform::setCurrentDir(m_previousDir);
    }

    // Ten fixed records of 80 characters and a line end, measured as the open command does.
    void openData(const char* recEnd, const std::string& lineEnd = "\r\n")
    {
        // With the default line end this gives 10 * (80 + 2) = 820 bytes, the size the info test
        // expects.
        std::string bytes;
        for (int n = 0; n < 10; ++n)
            bytes += std::string(80, static_cast<char>('A' + n)) + lineEnd;
        AppState& s = appState();
        s.RecEnd = token<RecordEnd>(recEnd);
        s.InFileName = data.write("DATA.DAT", bytes);
        s.FileTitle = "DATA.DAT";
        // Without record ends the length has to be asked for. The scripted answer 82 counts the CR
        // LF as part of the record, so "NO" goes together with the default lineEnd only.
        if (s.RecEnd == RecordEnd::No)
            dialogs.expectInputBox("InputBox", "Satz_Länge:", "82");
        ScanDataFile();
        dialogs.verify();
        // Beeps from opening the file are dropped, so that a test compares just those its own
        // window makes.
        dialogs.beeps.clear();
    }
    // Lets the window paint and whatever it does right after.
    static void paint(QWidget& window)
    {
        // repaint() paints at once instead of queueing the request; processEvents() then runs what
        // the painting has posted.
        window.repaint();
        QCoreApplication::processEvents();
    }

    TempDir data;
    TempDir winDir;
    ScriptedDialogs dialogs;

private:
    std::string m_previousDir;
};

TEST_F(InfoLogTest, InfoShowsTheRecordLengthWithoutTheLineEnd)
{
    struct Case {
        const char* recEnd;
        const char* lineEnd;
        int recLen;
        const char* size;
        const char* length;
    };
    // The length shown is RecLen less the line end, but only when RecEnd says there is one: 82 - 2
    // = 80 for CR LF, 81 - 1 = 80 for LF, and the full 82 for "NO". The count is 10 each time,
    // from 820 / 82 or 810 / 81.
    for (const Case c : {Case{"YES", "\r\n", 82, "820", "80"}, Case{"NO", "\r\n", 82, "820", "82"},
                         Case{"YES", "\n", 81, "810", "80"}}) {
        SCOPED_TRACE(std::string(c.recEnd) + (c.lineEnd[0] == '\r' ? " CR LF" : " LF"));
        openData(c.recEnd, c.lineEnd);
        ASSERT_EQ(appState().RecLen, c.recLen);
        // Noted before the window exists, because the window works on the same open DataFile and
        // finding size or count must not leave it elsewhere.
        const std::int64_t position = appState().DataFile.position();
        TFIForm info;
        EXPECT_EQ(info.windowTitle(), "InfoForm");
        EXPECT_EQ(info.size(), QSize(398, 243));
        const QString expected = "Datei_Name        : " + QString::fromStdString(data.file("DATA.DAT")) +
                                 "\nDatei_Größe/ Bytes: " + c.size + "\nSatz_Länge        : " + c.length +
                                 "\nSatz_Anzahl       : 10";
        EXPECT_EQ(info.findChild<QPlainTextEdit*>("FIMemo")->toPlainText(), expected);
        EXPECT_EQ(appState().DataFile.position(), position) << "the viewer keeps its place in the file";
    }
}

// The OK button gives two beeps, one for the click and one for the closing it causes; the second
// half closes the window directly and gets the closing beep alone.
TEST_F(InfoLogTest, InfoOkBeepsAndClosingBeepsAgain)
{
    openData("YES");
    TMainForm main;
    main.Frame()->addChild(new TFIForm);
    QMdiSubWindow* window = main.Frame()->subWindowList().front();
    window->widget()->findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{CriticalStop, CriticalStop}));
    // The closed window stays in the frame's list until its deferred deletion is delivered, so
    // this has to come before the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.Frame()->subWindowList().isEmpty());

    dialogs.beeps.clear();
    main.Frame()->addChild(new TFIForm);
    main.Frame()->subWindowList().front()->close();
    EXPECT_EQ(dialogs.beeps, std::vector<int>{CriticalStop});
}

TEST_F(InfoLogTest, ShownLogHoldsTheFileNameAndTheTemplate)
{
    // Has to run before show(), which is when the log window reads the template from WinDir.
    InstallHexLogTemplate();
    const Lines shipped = platform::readLines(std::string(ZANDOR_DATA_DIR) + "/hexlog.ini");
    ASSERT_EQ(shipped.size(), 34u);
    openData("YES");
    TLogForm log;
    EXPECT_FALSE(log.isVisible());
    EXPECT_EQ(log.windowTitle(), "LogForm");
    log.show();
    Lines expected = shipped;
    // The file name goes in front of the 34 template lines. That makes 35 blocks in the memo and
    // moves each template line down by one index.
    expected.insert(expected.begin(), data.file("DATA.DAT"));
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(log.findChild<QPlainTextEdit*>("LMemo1")->blockCount(), 35);
    EXPECT_EQ(platform::currentDir(), data.path());

    // The control-code log replaces its lines; a line the text lacks is left out.
    EXPECT_TRUE(log.ReplaceLine(3 + 0x0D, "        0D  :  1      :      1 : [A\rB]"));
    // Indices run from 0 to 34, so 35 is the first one missing. The refused call must not add a
    // line either: after AppendLine there are 36 lines and the appended one stands at 35.
    EXPECT_FALSE(log.ReplaceLine(35, "x"));
    log.AppendLine("01.02.03");
    QCoreApplication::processEvents();
    const QStringList shown = log.findChild<QPlainTextEdit*>("LMemo1")->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), 36);
    // Index 16 is 3 + 0x0D. The carriage return appears as the single symbol U+240D; shown raw it
    // could break the line and shift those below.
    EXPECT_EQ(shown[16], QString("        0D  :  1      :      1 : [A") + QChar(0x240D) + "B]");
    EXPECT_EQ(shown[35], "01.02.03");

    log.findChild<QPushButton*>("LOKBtn")->click();
    EXPECT_FALSE(log.isVisible());
    EXPECT_EQ(dialogs.beeps, std::vector<int>{CriticalStop});
}

// No data file is opened here, so show() has no name or template to load and must not clear what
// was appended earlier.
TEST_F(InfoLogTest, LogShownWithoutAnOpenFileKeepsItsText)
{
    TLogForm log;
    log.AppendLine("bleibt");
    log.show();
    EXPECT_EQ(log.Lines(), Lines{"bleibt"});
}

TEST_F(InfoLogTest, MissingTemplateLeavesOnlyTheFileName)
{
    openData("YES");
    TLogForm log;
    // Expected before show(), since the message comes up while the window is being shown.
    dialogs.expectMessageDialog(TemplateError, MsgDlgType::Error);
    log.show();
    dialogs.verify();
    EXPECT_EQ(log.Lines(), Lines{data.file("DATA.DAT")});
    // The directory must also be right after the failed load, not just after a good one.
    EXPECT_EQ(platform::currentDir(), data.path());
}

// A template already in WinDir may hold the user's own changes and is left alone; only when it is
// gone is the shipped file copied, byte for byte.
TEST_F(InfoLogTest, InstallingTheTemplateKeepsAnExistingOne)
{
    winDir.write("hexlog.ini", "eigene Vorlage\r\n");
    InstallHexLogTemplate();
    EXPECT_EQ(winDir.read("hexlog.ini"), "eigene Vorlage\r\n");
    platform::deleteFile(winDir.file("hexlog.ini"));
    InstallHexLogTemplate();
    EXPECT_EQ(winDir.read("hexlog.ini"), data.read(std::string(ZANDOR_DATA_DIR) + "/hexlog.ini"));
}

TEST_F(InfoLogTest, OpenLogFileIsShownFreshWhenItChanges)
{
    AppState& s = appState();
    s.InFileName = data.write("RUN.LOG", "erste Zeile\r\nzweite Zeile\r\n");
    // With LogOpen at 1 the window takes InFileName for a log file and reads it when painting.
    s.LogOpen = 1;
    TLogForm log;
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    paint(log);
    EXPECT_EQ(log.Lines(), (Lines{"erste Zeile", "zweite Zeile"}));

    // An unchanged file is not read again on every paint.
    log.ReplaceLine(0, "unverändert");
    paint(log);
    EXPECT_EQ(log.Lines()[0], "unverändert");

    TempDir::writeTo(s.InFileName.str(), "neu\r\n");
    // The time is set five seconds ahead so that it differs from the first one even if both writes
    // fall within one tick of the file system's clock.
    std::filesystem::last_write_time(s.InFileName.str(),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    paint(log);
    EXPECT_EQ(log.Lines(), Lines{"neu"});
}

TEST_F(InfoLogTest, ClosedWithEscapeTheLogWindowNoLongerFollowsTheLogFile)
{
    AppState& s = appState();
    s.InFileName = data.write("RUN.LOG", "erste Zeile\r\n");
    s.LogOpen = 1;
    TLogForm log;
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    paint(log);
    QTest::keyClick(&log, Qt::Key_Escape);
    EXPECT_FALSE(log.isVisible());
    // Painting looks at LogOpen, so hiding the window alone would not be enough: left at 1, the
    // later paint would load "Satz" from DATA.DAT.
    EXPECT_EQ(s.LogOpen, 0);

    // The next file chosen is a data file; the log window shown again for a
    // hex log must not read it.
    s.InFileName = data.write("DATA.DAT", "Satz\r\n");
    log.show();
    paint(log);
    EXPECT_EQ(log.Lines(), Lines{"erste Zeile"});
}

TEST_F(InfoLogTest, UnreadableLogFileIsReportedOnce)
{
    AppState& s = appState();
    s.InFileName = data.file("LOOP.LOG");
    // A link to itself exists but cannot be opened, whatever rights the user running the test has.
    std::filesystem::create_symlink(s.InFileName.str(), s.InFileName.str());
    s.LogOpen = 1;
    TLogForm log;
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    dialogs.expectMessageDialog("E/A-Fehler: " + s.InFileName.str() + ": Zu viele Ebenen aus symbolischen Links",
                                MsgDlgType::Error);
    // Three paints against one expected message: the failure has to be remembered, or each repaint
    // would bring the message up again.
    for (int i = 0; i < 3; ++i)
        paint(log);
    dialogs.verify();
}

// Error.log and HEX.LOG name the data file with the file system's bytes
// among their own Windows-1252 lines; the log window shows both as they are meant.
TEST_F(InfoLogTest, LogFilesShowTheFileNameAsTheFileSystemSpellsIt)
{
    const std::string folder = data.file("J\xC3\xB6rg");
    // Only the folder is created. DATA.DAT itself is not needed, as just its name appears in the
    // logs.
    std::filesystem::create_directories(folder);
    const std::string dataName = folder + "/DATA.DAT";
    struct Case {
        const char* log;
        std::string bytes;
        QStringList shown;
    };
    const QString name = QString::fromStdString(dataName);
    // The name is UTF-8 while the text beside it has single bytes such as E4 for ä, so decoding a
    // whole file one way would spoil one of the two. A lone FC is not valid UTF-8 and is read as
    // ü. The literal is split after \xFC because the letters b and e would count as further hex
    // digits.
    const Case cases[] = {
        {"Error.log", "Datei Name        :  " + dataName + "\r\nSatz 2: Feldl\xE4nge\r\n",
         {"Datei Name        :  " + name, QString::fromUtf8("Satz 2: Feldlänge")}},
        {"HEX.LOG", dataName + "\r\nKontrollzeichen \xFC" "ber 1F\r\n",
         {name, QString::fromUtf8("Kontrollzeichen über 1F")}},
        {"ANDERS.LOG", "Pfad: /kein/utf8/M\xFCller\r\n", {QString::fromUtf8("Pfad: /kein/utf8/Müller")}},
    };
    TLogForm log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        AppState& s = appState();
        // ShowLogFile() is called directly, so neither LogOpen nor a paint is needed, and each
        // call must replace the lines of the case before.
        s.InFileName = data.write(c.log, c.bytes);
        log.ShowLogFile();
        EXPECT_EQ(log.ShownLines(), c.shown);
        EXPECT_EQ(log.findChild<QPlainTextEdit*>("LMemo1")->toPlainText(), c.shown.join('\n'));
    }
    EXPECT_TRUE(log.ShownLines().front().contains(QString::fromUtf8("Müller")));
}

} // namespace
