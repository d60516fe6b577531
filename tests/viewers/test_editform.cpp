// The record viewer window on real files opened through the open command.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "state/appstate.h"
#include "app/forms/tmainform.h"
#include "app/forms/openinputfile.h"
#include "platform/filesys.h"
#include "support/commandoutput.h"
#include "support/captions.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"
#include "viewers/forms/tposform.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;
using platform::beep::CriticalStop;

// "Satz0001" and CR/LF, as the viewer shows it: the line end as control pictures.
QString shownRecord(int number)
{
    return QString::asprintf("Satz%04d", number) + QChar(0x240D) + QChar(0x240A);
}

// Both ends are included: shownRecords(16, 30) gives 15 lines, one full page.
QStringList shownRecords(int first, int last)
{
    QStringList lines;
    for (int n = first; n <= last; ++n)
        lines << shownRecord(n);
    return lines;
}

// Each record is ten bytes, eight characters and CR LF, as long as the number has at most four
// digits. Record n therefore starts at byte (n - 1) * 10.
std::string fixedRecords(int count)
{
    std::string bytes;
    for (int n = 1; n <= count; ++n)
        bytes += QString::asprintf("Satz%04d\r\n", n).toStdString();
    return bytes;
}

// The final "-" makes pdftotext write to standard output, where CommandOutput picks the text up.
// The path stands in single quotes, so it must not contain one.
std::string pdfText(const std::string& pdf)
{
    return CommandOutput("pdftotext \'" + pdf + "\' -");
}

// Runs each test with a main window of its own and with the application state at its start values.
// Tests call open() to get a viewer, then work on its controls by object name and read the results
// from the controls, the state and the recorded dialogs.
class EditFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        m_previousDir = platform::currentDir();
    }
    void TearDown() override
    {
        // The main window goes first and the deletions it left pending run next, so the state is
        // reset only after the windows. The directory is restored before the fixture's temporary
        // directory is destroyed.
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetToStartValues(appState());
        platform::setCurrentDir(m_previousDir);
    }

    // Opens bytes as DATA.DAT through the open command; returns the viewer.
    // A file of fewer records than a page shows its last page at once.
    TEditForm* open(const std::string& bytes, bool lastPageAtOnce = false)
    {
        // The scripted answer is the path of the file just written. It has to be queued before the
        // open command runs, since that command asks for the file.
        dialogs.expectOpenFile("Zandor v1.5d", dir.write("DATA.DAT", bytes));
        if (lastPageAtOnce)
            dialogs.expectMessageBox("Letzter Satz!", "ERROR");
        toolkit::dispatch([this] { OpenInputFile(); });
        dialogs.verify();
        // Drops the beeps of opening, so a test compares only those of its own clicks.
        dialogs.beeps.clear();
        return toolkit::windows().EditForm;
    }
    template <class T>
    T* child(const char* name) const
    {
        // A wrong name is reported here together with the name and comes back as null, so callers
        // must pass the object name of an existing control.
        T* widget = toolkit::windows().EditForm->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* button) const { child<QPushButton>(button)->click(); }
    [[nodiscard]] QStringList memoLines() const
    {
        return child<QPlainTextEdit>("Memo1")->toPlainText().split('\n');
    }
    [[nodiscard]] QString rmemo() const { return child<QLineEdit>("Rmemo")->text(); }
    [[nodiscard]] int subWindows() const
    {
        // Closed windows are deleted later through the event queue. Running those deletions first
        // keeps a window that is already closed out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return static_cast<int>(m_main->Frame()->subWindowList().size());
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    // Declared after dir and dialogs, so the main window is built when the scripted dialogs
    // already exist.
    std::unique_ptr<TMainForm> m_main = std::make_unique<TMainForm>();

private:
    std::string m_previousDir;
};

TEST_F(EditFormTest, WindowCaptionAndControls)
{
    TEditForm* viewer = open(fixedRecords(30));
    dialogs.verify();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->objectName(), "EditForm");
    EXPECT_EQ(viewer->windowTitle(), "Data_Show");
    EXPECT_EQ(viewer->size(), QSize(507, 351));
    struct Caption {
        const char* name;
        const char* text;
    };
    // The ampersands belong to the expected text: text() returns the caption with its mnemonic
    // marks.
    for (const Caption c : {Caption{"BitBtn1", "&Kopie"}, Caption{"BitBtn2", "&Vwärts"},
                            Caption{"BitBtn3", "&Rwärts"}, Caption{"BitBtn4", "&Muster"},
                            Caption{"BitBtn5", "Posi&tion"}, Caption{"BitBtn6", "&Gehe zu"},
                            Caption{"TPrintBt", "&Print"}, Caption{"InfoBt", "&i"}, Caption{"CloseBt", "&Close"}})
        EXPECT_EQ(child<QPushButton>(c.name)->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(cutCaptions(*viewer), std::vector<std::string>{});
    EXPECT_EQ(child<QLabel>("EFLabel1")->text(), "Satz Nummer:");
    EXPECT_EQ(child<QLabel>("EFLabel2")->text(), "StartPosition letzter Satz:");
    auto* memo = child<QPlainTextEdit>("Memo1");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->font().pixelSize(), 15);
    EXPECT_TRUE(memo->font().bold());
    // Records of fewer than 60 bytes get no scroll bars.
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(EditFormTest, PagesForwardToTheLastPageAndBackThroughTheButtons)
{
    open(fixedRecords(30));
    // The page borders checked below depend on 15 lines to a page, so another value stops the test
    // here.
    ASSERT_EQ(appState().ViewLines, 15);
    EXPECT_EQ(memoLines(), shownRecords(1, 15));
    // Rmemo shows the number of the last record on the page, padded to seven places. Pmemo shows
    // where that record starts: 14 records of 10 bytes come before record 15, hence 140.
    EXPECT_EQ(rmemo(), "     15");
    EXPECT_EQ(child<QLineEdit>("Pmemo")->text(), "      140");

    // Records 16 to 30 fill the second page exactly, so the box appears on reaching the last
    // record, not on trying to go past it.
    dialogs.expectMessageBox("Letzter Satz!", "ERROR");
    click("BitBtn2");
    dialogs.verify();
    EXPECT_EQ(memoLines(), shownRecords(16, 30));
    EXPECT_EQ(rmemo(), "     30");

    click("BitBtn3");
    EXPECT_EQ(memoLines(), shownRecords(1, 15));
    EXPECT_EQ(rmemo(), "     15");
}

TEST_F(EditFormTest, GoToShowsThePageOfTheTypedRecordAndRefusesText)
{
    open(fixedRecords(30));
    dialogs.expectInputBox("Data_File", "Satz_Nummer:", "5");
    click("BitBtn6");
    // The typed record becomes the first of the page, so the last one is 5 + 15 - 1 = 19.
    EXPECT_EQ(memoLines(), shownRecords(5, 19));
    EXPECT_EQ(rmemo(), "     19");

    dialogs.expectInputBox("Data_File", "Satz_Nummer:", "abc");
    dialogs.expectMessageDialog("'abc' ist kein gültiger Integerwert", MsgDlgType::Error);
    click("BitBtn6");
    dialogs.verify();
    // The conversion error ends the handler before it moves, so the page of the earlier jump
    // stays.
    EXPECT_EQ(memoLines(), shownRecords(5, 19));
}

TEST_F(EditFormTest, CloseButtonClosesTheFileAndTheWindow)
{
    struct Case {
        const char* what;
        bool fileOpen;
        std::vector<int> beeps;
    };
    for (const Case& c : {Case{"file open", true, {1, CriticalStop}},
                          Case{"file already closed", false, {CriticalStop, CriticalStop}}}) {
        SCOPED_TRACE(c.what);
        // The case before has destroyed its viewer, so each one opens the file anew. This also
        // shows that opening works again after a close.
        open(fixedRecords(30));
        if (!c.fileOpen) {
            // The file and the DataOpen flag are separate, so both are changed to stage a viewer
            // whose file is already closed.
            appState().DataFile.close();
            appState().DataOpen = 0;
            dialogs.expectMessageDialog("Keine Datei geöffnet!", MsgDlgType::Error);
        }
        click("CloseBt");
        dialogs.verify();
        EXPECT_EQ(dialogs.beeps, c.beeps);
        EXPECT_EQ(appState().DataOpen, 0);
        EXPECT_FALSE(appState().DataFile.isOpen());
        EXPECT_TRUE(toolkit::windows().EditForm.isNull());
        EXPECT_EQ(subWindows(), 0);
    }
}

TEST_F(EditFormTest, ClosingTheWindowByTheFrameClosesTheDataFile)
{
    open(fixedRecords(30));
    // This closes the MDI window itself and bypasses the Close button, so only one beep is
    // expected where the button gives two.
    m_main->Frame()->subWindowList().front()->close();
    EXPECT_EQ(dialogs.beeps, std::vector<int>{CriticalStop});
    EXPECT_EQ(appState().DataOpen, 0);
    EXPECT_FALSE(appState().DataFile.isOpen());
    EXPECT_TRUE(toolkit::windows().EditForm.isNull());
    EXPECT_EQ(subWindows(), 0);
}

TEST_F(EditFormTest, CloseRecordViewerDestroysTheViewerAtOnce)
{
    open(fixedRecords(30));
    CloseRecordViewer();
    // Checked before subWindows(), which runs pending deletions itself: the pointer must be null
    // through the call alone.
    EXPECT_TRUE(toolkit::windows().EditForm.isNull());
    EXPECT_EQ(subWindows(), 0);
    EXPECT_EQ(appState().DataOpen, 0);
    CloseRecordViewer();  // without a viewer nothing happens
}

TEST_F(EditFormTest, SampleQuestionBeepsByTheAnswer)
{
    open(fixedRecords(30));
    for (const auto& [answer, beep] : {std::pair{MsgResult::Yes, 4}, std::pair{MsgResult::No, CriticalStop}}) {
        // Cleared in each round, so the comparison below proves exactly one beep for each answer.
        dialogs.beeps.clear();
        dialogs.expectMessageDialog("Sie brauchen Mustersätze?", MsgDlgType::Information, answer);
        click("BitBtn4");
        dialogs.verify();
        EXPECT_EQ(dialogs.beeps, std::vector<int>{beep});
    }
}

TEST_F(EditFormTest, CopyPutsTheSelectedTextOnTheClipboard)
{
    open(fixedRecords(30));
    auto* memo = child<QPlainTextEdit>("Memo1");
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(0);
    // Positions 0 to 8 cover the eight characters of the first record and stop before its two
    // line-end pictures.
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    click("BitBtn1");
    EXPECT_EQ(QApplication::clipboard()->text(), "Satz0001");
}

TEST_F(EditFormTest, PrintPrintsThePageAndLongRecordsGetScrollBars)
{
    std::string bytes;
    // Padding with dashes and cutting at 70 gives both names the same length: 72 bytes with CR LF,
    // above the 60 from which scroll bars appear.
    for (const char* name : {"ERSTER", "ZWEITER"})
        bytes += (std::string(name) + std::string(70, '-')).substr(0, 70) + "\r\n";
    // Two records do not fill a page, so the box for the last record already comes while opening.
    open(bytes, true);
    EXPECT_EQ(child<QPlainTextEdit>("Memo1")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const std::string pdf = dir.file("page.pdf");
    dialogs.expectPrint(pdf);
    click("TPrintBt");
    dialogs.verify();
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("ERSTER---"), std::string::npos) << text;
    EXPECT_NE(text.find("ZWEITER---"), std::string::npos) << text;
}

TEST_F(EditFormTest, PositionAndInfoButtonsOpenTheirWindows)
{
    open(fixedRecords(30));
    click("BitBtn5");
    auto* ruler = m_main->findChild<TPosForm*>("PosForm");
    ASSERT_NE(ruler, nullptr);
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_TRUE(ruler->isWindow());

    click("InfoBt");
    // The viewer and the info window. The ruler is not counted, because it opened as a window of
    // its own outside the frame.
    EXPECT_EQ(subWindows(), 2);
    EXPECT_EQ(m_main->Frame()->activeSubWindow()->widget()->objectName(), "InfoForm");
}

} // namespace
