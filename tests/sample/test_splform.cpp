// The sample dialog opened from the record viewer: its controls, the grid
// filled from the shown record, edits in the grid, Start and Abbruch.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/forms/tmainform.h"
#include "app/forms/openinputfile.h"
#include "platform/filesys.h"
#include "sample/forms/tsplform.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "viewers/forms/teditform.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;
namespace beep = platform::beep;

std::string repeat(const std::string& bytes, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += bytes;
    return all;
}

class SampleFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        m_previousDir = platform::currentDir();
        appState().StartDir = ZANDOR_DATA_DIR;
    }
    void TearDown() override
    {
        // The windows go first, while the state they work on is still as the test left it. Only
        // then are the state and the current directory put back.
        m_main.reset();
        // No event loop runs here, so objects marked with deleteLater are still waiting; this call
        // deletes them now instead of during a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetToStartValues(appState());
        platform::setCurrentDir(m_previousDir);
    }

    // Opens bytes as DATA.DAT, answers the viewer's question with Yes and
    // returns the sample dialog, activated.
    TSPLForm* openSampleDialog(const std::string& bytes, const std::string& name = "DATA.DAT")
    {
        // The answers to the file dialog and to the viewer's question are each set up before the
        // step that asks, since both are modal and need their answer at once.
        dialogs.expectOpenFile("Zandor v1.5d", dir.write(name, bytes));
        toolkit::dispatch([] { OpenInputFile(); });
        dialogs.expectMessageDialog("Sie brauchen Mustersätze?", MsgDlgType::Information, MsgResult::Yes);
        toolkit::windows().EditForm->findChild<QPushButton*>("BitBtn4")->click();
        dialogs.verify();
        // The beeps of opening the file and the viewer are dropped, so a test sees only those that
        // come after the dialog was opened.
        dialogs.beeps.clear();
        auto* form = toolkit::windows().EditForm->findChild<TSPLForm*>();
        EXPECT_NE(form, nullptr);
        // EXPECT does not leave the function, so a missing dialog is passed on as null; the tests
        // stop on it with ASSERT_NE.
        if (form)
            form->runActivation();
        return form;
    }
    template <class T>
    static T* child(TSPLForm& form, const char* name)
    {
        T* widget = form.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QStringList cells(TSPLForm& form, int count)
    {
        auto* grid = child<QTableWidget>(form, "SStringGrid");
        QStringList texts;
        // The marker tells a cell that was never filled from one that holds an empty text.
        for (int i = 0; i < count; ++i)
            texts << (grid->item(0, i) ? grid->item(0, i)->text() : QString("<none>"));
        return texts;
    }
    void start(TSPLForm& form)
    {
        dialogs.expectMessageBox("Sample_File Ready!", "Check");
        child<QPushButton>(form, "SPGoBtn")->click();
        dialogs.verify();
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    // The window is made together with the fixture, before SetUp runs. It is declared after
    // dialogs, so the scripted dialogs are already there when it is built.
    std::unique_ptr<TMainForm> m_main = std::make_unique<TMainForm>();

private:
    std::string m_previousDir;
};

TEST_F(SampleFormTest, ControlsAndTheGridFilledFromTheShownRecord)
{
    TSPLForm* form = openSampleDialog(repeat("Satz01\r\n", 20));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Sample_Form");
    EXPECT_EQ(form->size(), QSize(635, 241));
    EXPECT_TRUE(form->isVisible());
    // The sample takes the input's name with a new ending: DATA.DAT gives DATA.exp.
    EXPECT_EQ(child<QPlainTextEdit>(*form, "SPMemo1")->toPlainText(), "DATA.exp");
    EXPECT_EQ(child<QLabel>(*form, "SPLabel1")->text(), "Anzahl:");
    auto* edit = child<QLineEdit>(*form, "SPEdit1");
    EXPECT_EQ(edit->text(), "200");
    EXPECT_EQ(edit->toolTip(), "Capture here the record amount");
    EXPECT_EQ(child<QPushButton>(*form, "SPGoBtn")->text(), "&Start");
    EXPECT_EQ(child<QPushButton>(*form, "SPStopBtn")->text(), "&Abbruch");
    auto* grid = child<QTableWidget>(*form, "SStringGrid");
    EXPECT_EQ(grid->columnCount(), 2010);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(Qt::yellow));
    // The viewer shows the last of its records; RecLen 8 gives 9 cells.
    // Control bytes show as their pictures, as in the viewer.
    EXPECT_EQ(cells(*form, 10), (QStringList{"S", "a", "t", "z", "0", "1", QChar(0x240D), QChar(0x240A), "", "<none>"}));
    EXPECT_EQ(appState().SampleCountText, "200");
}

TEST_F(SampleFormTest, ACellEditedToXIsInEveryCopy)
{
    TSPLForm* form = openSampleDialog(repeat("ABCDEFGH\r\n", 20));
    ASSERT_NE(form, nullptr);
    auto* grid = child<QTableWidget>(*form, "SStringGrid");
    // Cell i stands for byte i of the record, so cell 5 replaces the F. The changes below do the
    // same for A at 0 and C at 2, while the other cells keep their bytes.
    grid->item(0, 5)->setText("X");
    grid->item(0, 2)->setText("");  // an emptied cell is a blank
    grid->item(0, 0)->setText(QString::fromUtf8("Äx"));  // the first character counts
    grid->item(0, 9)->setText(grid->item(0, 9)->text() + " ");  // the line feed's picture stays the line feed
    child<QLineEdit>(*form, "SPEdit1")->setText("3");
    start(*form);
    // The literal is split after \xC4 because the B would otherwise be read as a further hex
    // digit. The three copies show the changed bytes at 0, 2 and 5 and the unchanged line end.
    EXPECT_EQ(dir.read("DATA.exp"), repeat("\xC4" "B DEXGH\r\n", 3));
}

TEST_F(SampleFormTest, StartDrawsTheMarksAndTheCountThenCloses)
{
    // The pointer turns to null when the form is deleted, which the last check of this test relies
    // on; a plain pointer would be left dangling.
    QPointer<TSPLForm> form = openSampleDialog(repeat("ABC\r\n", 20));
    ASSERT_NE(form, nullptr);
    start(*form);
    // Start has already closed the form, but it is deleted only later, so its marks and its
    // picture can still be read.
    EXPECT_EQ(form->Marks().size(), 100u);
    EXPECT_EQ(form->Count(), 200);
    const QImage drawn = form->grab().toImage();
    EXPECT_EQ(drawn.pixel(313, 30), qRgb(0, 0, 255));
    // One pixel left of the first mark the form's grey must show, so the marks begin exactly at x
    // = 313.
    EXPECT_EQ(drawn.pixel(312, 30), qRgb(192, 192, 192));
    EXPECT_EQ(drawn.pixel(610, 39), qRgb(0, 0, 255));
    EXPECT_FALSE(form->isVisible());
    // The first two beeps belong to the writer, the third to the closing of the form; the test for
    // Abbruch finds that last one alone.
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{beep::CriticalStop, beep::Exclamation, beep::CriticalStop}));
    // Closing only queues the deletion, and without an event loop it has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(SampleFormTest, AbbruchOrEscapeClosesWithoutWriting)
{
    // The second round opens the dialog again under the same main window, so it also shows that a
    // cancelled dialog does not stand in the way of the next one.
    for (const bool escape : {false, true}) {
        TSPLForm* form = openSampleDialog(repeat("ABC\r\n", 20));
        ASSERT_NE(form, nullptr);
        if (escape)
            QTest::keyClick(child<QTableWidget>(*form, "SStringGrid"), Qt::Key_Escape);
        else
            child<QPushButton>(*form, "SPStopBtn")->click();
        EXPECT_FALSE(form->isVisible()) << escape;
        EXPECT_FALSE(platform::fileExists(dir.file("DATA.exp")));
        EXPECT_EQ(dialogs.beeps, std::vector<int>{beep::CriticalStop}) << escape;
    }
}

TEST_F(SampleFormTest, ALaterActivationKeepsTheTypedCount)
{
    TSPLForm* form = openSampleDialog(repeat("ABC\r\n", 20));
    ASSERT_NE(form, nullptr);
    child<QLineEdit>(*form, "SPEdit1")->setText("7");
    // The first activation, in openSampleDialog, put 200 into the field. A second one must leave
    // the typed 7 alone and take it into the state.
    form->runActivation();
    EXPECT_EQ(appState().SampleCountText, "7");
    start(*form);
    EXPECT_EQ(dir.read("DATA.exp"), repeat("ABC\r\n", 7));
}

TEST_F(SampleFormTest, ARecordAsLongAsTheBufferShowsWhatFits)
{
    // With its line end the record has 2008 + 2 = 2010 bytes, exactly as many as the grid has
    // columns. The extra cell that follows a shorter record has no column here.
    const std::string record = std::string(2008, 'q') + "\r\n";
    TSPLForm* form = openSampleDialog(repeat(record, 12));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(appState().RecLen, 2010);
    auto* grid = child<QTableWidget>(*form, "SStringGrid");
    // Column 2009 is the last one and holds the line feed, so nothing of the record was cut off.
    EXPECT_EQ(grid->item(0, 2009)->text(), QChar(0x240A));
    child<QLineEdit>(*form, "SPEdit1")->setText("2");
    start(*form);
    EXPECT_EQ(dir.read("DATA.exp"), record + record);
}

// A sample file opened to look at it is the input: its own sample would replace it.
TEST_F(SampleFormTest, ASampleFileOpenedAsInputIsNotReplacedByItsSample)
{
    const std::string records = repeat("ABC\r\n", 20);
    TSPLForm* form = openSampleDialog(records, "SAMPLE.exp");
    ASSERT_NE(form, nullptr);
    // The input already has the sample's ending, so the name made for the sample is that of the
    // input itself.
    EXPECT_EQ(appState().SampleFileName, "SAMPLE.exp");
    dialogs.expectMessageBox("Musterdatei = Eingabedatei `SAMPLE.exp´! Nichts geschrieben.", "ERROR");
    // The button is clicked directly, because start() would wait for the closing message, which
    // must not come here. The dialog closes all the same.
    child<QPushButton>(*form, "SPGoBtn")->click();
    dialogs.verify();
    EXPECT_EQ(dir.read("SAMPLE.exp"), records);
    EXPECT_FALSE(form->isVisible());
}

} // namespace
