// Every window of the program, opened the way the program opens it: no text
// is wider than the room it has in the faces this machine draws, and every
// document window shows its buttons inside the frame's visible area when it
// opens.
#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/openinputfile.h"
#include "app/forms/thelpform.h"
#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "dbase/forms/tdbform.h"
#include "delimiter/forms/tdeliform.h"
#include "input/forms/tftbox.h"
#include "input/forms/tocform.h"
#include "options/forms/toptionform.h"
#include "platform/filesys.h"
#include "presentation/forms/tsplashscreen.h"
#include "presentation/forms/tzdaboutbox.h"
#include "state/appstate.h"
#include "structure/forms/tstrucsform.h"
#include "support/captions.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"
#include "viewers/forms/tlogform.h"

namespace {

using Texts = std::vector<std::string>;

// 30 records of 8 bytes and CR LF: the viewer's 15 rows are short records.
std::string shortRecords()
{
    std::string bytes;
    for (int n = 1; n <= 30; ++n)
        bytes += "Satz" + std::to_string(1000 + n) + "\r\n";
    return bytes;
}

// A dBase III table of one character field of 10 and two records.
std::string smallTable()
{
    // Bytes not set below stay zero, so each count or length needs only its low byte.
    std::string bytes(32, '\0');
    bytes[0] = 3;
    bytes[4] = 2;      // records
    bytes[8] = 65;     // header length: 32 + one descriptor of 32 + the end byte
    bytes[10] = 11;    // record length: the deletion flag and the field
    std::string field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    field[16] = 10;
    // Each record is a blank for not deleted and the text padded to 10, so 11 bytes. With the end
    // mark the table has 65 + 2 * 11 + 1 = 88 bytes.
    bytes += field + "\x0D" + " Erster    " + " Zweiter   " + "\x1A";
    return bytes;
}

// Climbs the parent chain from the widget's parent, so the widget itself is not considered. Null
// comes back for a null widget or one that sits in no MDI sub window.
QMdiSubWindow* subWindowOf(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

// Builds the program's windows in a temporary directory for each test. The check methods collect
// misfits in m_cut and m_outside instead of failing at once, so one run can report them together.
class TextsFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        m_previousDir = platform::currentDir();
        platform::setCurrentDir(dir.path());
        AppState& s = appState();
        s.StartDir = ZANDOR_DATA_DIR;
        s.WorkDir = s.WinDir = dir.path();
        s.SettingsPath = dir.file("workset.ini");
        // The long-lived windows as the program makes them at start.
        m_main = std::make_unique<TMainForm>();
        toolkit::windows().MainForm = m_main.get();
        // The registry takes plain pointers and no delete follows here: each of these windows is
        // given the main window as parent, and TearDown destroys only that.
        toolkit::windows().ZdAboutBox = new TZdAboutBox(m_main.get());
        toolkit::windows().TransBox = new TTransBox(m_main.get());
        toolkit::windows().OptionForm = new TOptionForm(m_main.get());
        toolkit::windows().FTBox = new TFTBox(m_main.get());
        toolkit::windows().ConvForm = new TConvForm(m_main.get());
        toolkit::windows().SplashScreen = new TSplashScreen(m_main.get());
        toolkit::windows().LogForm = new TLogForm(m_main.get());
        m_main->show();
        // The tests measure geometry, which needs a main window really on screen. A failure here
        // skips the test body, while TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void TearDown() override
    {
        m_main.reset();
        // No event loop runs at this point, so objects queued by deleteLater are deleted by hand
        // before the state is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetToStartValues(appState());
        platform::setCurrentDir(m_previousDir);
    }

    // The file dialog's answer is queued before the command runs, because the command asks for it
    // while running. expectAfter can queue further dialogs behind it.
    void open(const std::string& name, const std::string& bytes, const std::function<void()>& expectAfter = {})
    {
        dialogs.expectOpenFile("Zandor v1.5d", dir.write(name, bytes));
        if (expectAfter)
            expectAfter();
        toolkit::dispatch([] { OpenInputFile(); });
        dialogs.verify();
    }

    // The texts of window that do not fit, named by the window.
    void check(QWidget& window)
    {
        for (const std::string& text : cutTexts(window))
            m_cut.push_back(window.objectName().toStdString() + " / " + text);
    }

    // The document window just opened: its texts, and its buttons inside the
    // part of the frame that shows.
    void checkDocument(QWidget& document)
    {
        QMdiSubWindow* sub = subWindowOf(&document);
        // A failed ASSERT leaves only this method; the calling test goes on.
        ASSERT_NE(sub, nullptr) << document.objectName().toStdString();
        check(document);
        if (titleWidth(*sub) > titleRoom(*sub))
            m_cut.push_back(document.objectName().toStdString() + " / title " + sub->windowTitle().toStdString());
        QWidget* visible = m_main->Frame()->viewport();
        // Sub windows are children of the viewport, so geometry() is already in its coordinates.
        // contains asks for the whole rectangle: a partly visible window counts as outside.
        if (!visible->rect().contains(sub->geometry()))
            m_outside.push_back(document.objectName().toStdString() + " (its window)");
        for (const QAbstractButton* button : document.findChildren<QAbstractButton*>()) {
            // Mapped to the viewport to be compared with its rectangle. In a viewport 800 wide,
            // columns 0 to 799, a button at 780 that is 40 wide reaches 819 and is reported.
            // Buttons hidden within the document are passed over.
            const QRect place(button->mapTo(visible, QPoint(0, 0)), button->size());
            if (button->isVisibleTo(&document) && !visible->rect().contains(place))
                m_outside.push_back(document.objectName().toStdString() + " / " + button->objectName().toStdString());
        }
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> m_main;
    // Entries read "window / text". The test compares the list with an empty one, so a failure
    // prints them.
    Texts m_cut;
    Texts m_outside;

private:
    std::string m_previousDir;
};

TEST_F(TextsFitTest, EveryTextFitsItsRoomAndEveryDocumentWindowShowsItsButtons)
{
    const toolkit::ProgramWindows& w = toolkit::windows();
    check(*m_main);
    for (QWidget* form : std::initializer_list<QWidget*>{w.ZdAboutBox, w.TransBox, w.OptionForm, w.FTBox, w.ConvForm,
                                                        w.SplashScreen, w.LogForm})
        check(*form);
    // Though given the main window as parent, this local is destroyed when the test body ends,
    // before TearDown deletes the main window, so it is not deleted twice.
    THelpForm help(m_main.get());
    check(help);
    TStrucSForm scan(m_main.get());
    check(scan);
    for (const DelimiterKind kind : {DelimiterKind::Record, DelimiterKind::Field, DelimiterKind::Text}) {
        TDeliForm delimiters(kind, "Begrenzer", m_main.get());
        check(delimiters);
    }

    open("KUNDEN.DAT", shortRecords());
    ASSERT_NE(toolkit::windows().EditForm, nullptr);
    checkDocument(*toolkit::windows().EditForm);
    TOCForm recordLength(m_main.get());
    check(recordLength);
    toolkit::windows().EditForm->findChild<QPushButton*>("InfoBt")->click();
    // click() returns after its handler has run, so the active sub window is expected to be the
    // one just opened.
    checkDocument(*m_main->Frame()->activeSubWindow()->widget());
    toolkit::windows().EditForm->findChild<QPushButton*>("BitBtn5")->click();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "PosForm")
            check(*window);
    // Queued before the click, which asks the question before it returns; Yes leads on to the form
    // searched for below.
    dialogs.expectMessageDialog("Sie brauchen Mustersätze?", platform::MsgDlgType::Information,
                                platform::MsgResult::Yes);
    toolkit::windows().EditForm->findChild<QPushButton*>("BitBtn4")->click();
    dialogs.verify();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "SPLForm")
            check(*window);

    open("KUNDEN.DBF", smallTable());
    ASSERT_NE(toolkit::windows().dbForm, nullptr);
    checkDocument(*toolkit::windows().dbForm);
    toolkit::windows().dbForm->findChild<QPushButton*>("DBInfoBt")->click();
    checkDocument(*m_main->Frame()->activeSubWindow()->widget());

    open("KUNDEN.std", "10\r\n20\r\n");
    checkDocument(*m_main->Frame()->activeSubWindow()->widget());

    EXPECT_EQ(m_cut, Texts{});
    EXPECT_EQ(m_outside, Texts{});
}

// The record viewer's page of short records: each of its rows shows whole,
// or the viewer scrolls to it.
TEST_F(TextsFitTest, TheViewerShowsEveryRowOfItsPage)
{
    open("KUNDEN.DAT", shortRecords());
    auto* memo = toolkit::windows().EditForm->findChild<QPlainTextEdit*>("Memo1");
    // Fatal on a mismatch, because the last block stands for row 15 in what follows: the page
    // takes 15 of the 30 records.
    ASSERT_EQ(memo->blockCount(), 15);
    QTextCursor last(memo->document()->lastBlock());
    // cursorRect is in viewport coordinates and bottom() is the last pixel row inside it, hence
    // the strict comparison: in a viewport 300 high the lowest row is 299.
    const bool whole = memo->cursorRect(last).bottom() < memo->viewport()->height();
    // A visible bar with maximum 0 could not move, so both are asked.
    const bool reachable = memo->verticalScrollBar()->isVisible() && memo->verticalScrollBar()->maximum() > 0;
    EXPECT_TRUE(whole || reachable) << "row 15 ends at " << memo->cursorRect(last).bottom() << " of "
                                    << memo->viewport()->height();
}

} // namespace
