// "Teile" on screen with the real dialogs: the record viewer, its file info
// window and the dBase browser open at once are all arranged inside the
// visible frame, none smaller than it needs and none stretched past its window.
#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/forms/openinputfile.h"
#include "app/forms/tmainform.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "state/appstate.h"
#include "support/onscreen.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"

namespace {

// Numbering from 1001 to 1030 keeps each record at 8 characters plus CR LF, so the 300 bytes form
// a clean fixed-length file of 10-byte records.
std::string dataRecords()
{
    std::string bytes;
    for (int n = 1; n <= 30; ++n)
        bytes += "Satz" + std::to_string(1000 + n) + "\r\n";
    return bytes;
}

std::string table()
{
    DbfSpec spec;
    spec.fields = SampleFields();
    spec.records.push_back(DbfRecord(spec.fields, {"Satz1", "1.00", "T"}));
    return BuildDbf(spec);
}

// Runs the main window visibly but opens its files through scripted dialogs. The working directory
// and the settings file are placed in the test's own directory before TMainForm is built.
class TileTest : public DbaseTest {
protected:
    void SetUp() override
    {
        DbaseTest::SetUp();
        AppState& s = appState();
        s.StartDir = ZANDOR_DATA_DIR;
        s.WorkDir = s.WinDir = dir.path();
        s.SettingsPath = dir.file("workset.ini");
        m_main = std::make_unique<TMainForm>();
        m_main->show();
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(giveKeyboard(*m_main));
    }
    void TearDown() override
    {
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DbaseTest::TearDown();
    }
    void open(const std::string& name, const std::string& bytes)
    {
        // The scripted answer must be waiting before OpenInputFile asks for a file; verify then
        // reports an answer that was never used.
        dialogs.expectOpenFile("Zandor v1.5d", dir.write(name, bytes));
        toolkit::dispatch([] { OpenInputFile(); });
        dialogs.verify();
    }

    std::unique_ptr<TMainForm> m_main;
};

TEST_F(TileTest, EveryDocumentWindowLiesInsideTheVisibleFrameAtItsOwnSize)
{
    open("DATA.DAT", dataRecords());
    // InfoBt belongs to the record viewer, so the data file has to be open before the info window
    // can be.
    toolkit::windows().EditForm->findChild<QPushButton*>("InfoBt")->click();
    open("KUNDEN.DBF", table());
    toolkit::MdiFrame* frame = m_main->Frame();
    // Sizes are taken before tiling and kept by object name, as the later loop need not meet the
    // windows in the same order. Two windows of one name would share an entry and fail the count
    // of three below.
    std::map<QString, QSize> startSizes;
    for (QMdiSubWindow* window : frame->subWindowList())
        startSizes[window->widget()->objectName()] = window->size();
    ASSERT_EQ(startSizes.size(), 3u);
    ASSERT_TRUE(startSizes.count("EditForm") && startSizes.count("InfoForm") && startSizes.count("dbForm"));

    // The real dialogs come in only now, because both opens above depend on the scripted answers.
    OnScreen screen(dialogs);
    m_main->findChild<QPushButton*>("TileBt")->click();
    // Gives the event loop 50 ms to carry out pending moves and layout before anything is
    // measured.
    QTest::qWait(50);
    // Subwindows are children of the viewport, so their geometry and this rectangle share one
    // origin and can be compared directly.
    const QRect visible = frame->viewport()->rect();
    for (QMdiSubWindow* window : frame->subWindowList()) {
        const QString name = window->widget()->objectName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(visible.contains(window->geometry()))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
            << window->height() << " in " << visible.width() << "x" << visible.height();
        EXPECT_EQ(window->size(), startSizes[name]) << "a document window of fixed size is neither cut nor stretched";
        EXPECT_TRUE(window->isVisible());
    }
    // A scroll bar whose maximum equals its minimum has nowhere to scroll, so no part of a window
    // lies outside the visible area.
    EXPECT_EQ(frame->horizontalScrollBar()->maximum(), frame->horizontalScrollBar()->minimum());
    EXPECT_EQ(frame->verticalScrollBar()->maximum(), frame->verticalScrollBar()->minimum());
}

} // namespace
