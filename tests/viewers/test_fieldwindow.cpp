// The record viewer's field window and the fields' bands, on a real data file
// opened through the open command, with a copybook chosen through the file dialog.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/forms/openinputfile.h"
#include "app/forms/tmainform.h"
#include "layout/forms/tfieldform.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/captions.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"

namespace {

// Describes the ten bytes that records() writes: NAME takes bytes 1 to 4, AMOUNT 5 and 6, CODE 7
// and 8, FILLER the line end. Three packed digits and a sign make four half bytes, so AMOUNT needs
// two bytes.
const char* const Copybook =
    "       01  REC.\n"
    "           05  NAME      PIC X(4).\n"
    "           05  AMOUNT    PIC S9(3) COMP-3.\n"
    "           05  CODE      PIC 99.\n"
    "           05  FILLER    PIC X(2).\n";

// Ten bytes each: "R001", +123 packed (record 3: blanks, which no packed
// field holds), "07", CR LF.
std::string records(int count)
{
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        bytes += QString::asprintf("R%03d", n).toStdString();
        // 12 3C holds the digits 1, 2, 3 and the sign C for plus. Record 3 gets blanks of the same
        // length, so the records after it keep their positions.
        bytes += n == 3 ? std::string("  ") : std::string("\x12\x3C");
        bytes += "07\r\n";
    }
    return bytes;
}

// Opens a viewer on 45 records before each test. That is enough for one page forward to stay clear
// of the last record, whose message box no test here expects. Tests then open the field window
// through openFields() and compare its grid with the record number the viewer shows.
class FieldWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        m_previousDir = platform::currentDir();
        // Set after the reset, which would overwrite it, and before any field is decoded: the test
        // records are ASCII.
        appState().CopybookCodePage = "ascii";
        dialogs.expectOpenFile("Zandor v1.5d", dir.write("DATA.DAT", records(45)));
        toolkit::dispatch([] { OpenInputFile(); });
        dialogs.verify();
        dialogs.beeps.clear();
        ASSERT_NE(toolkit::windows().EditForm, nullptr);
    }
    void TearDown() override
    {
        // Windows first, then their pending deletions, then the state, as these windows work on
        // the state that is reset here.
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetToStartValues(appState());
        platform::setCurrentDir(m_previousDir);
    }
    template <class T>
    T* viewerChild(const char* name) const
    {
        return toolkit::windows().EditForm->findChild<T*>(name);
    }
    void click(const char* button) const { viewerChild<QPushButton>(button)->click(); }
    // Looked up anew on each call, so it gives null as long as no field window exists. Tests use
    // that to show that nothing was opened.
    [[nodiscard]] TFieldForm* fieldForm() const { return m_main->findChild<TFieldForm*>("FieldForm"); }
    [[nodiscard]] QTableWidget* grid() const { return fieldForm()->findChild<QTableWidget*>("FieldGrid"); }
    // The cells in column order: field name, start counted from 1, length in bytes, the bytes in
    // hex, and the decoded value.
    [[nodiscard]] QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < grid()->columnCount(); ++c)
            cells << grid()->item(r, c)->text();
        return cells;
    }
    // Chooses the copybook through the file dialog that the button opens.
    void openFields()
    {
        // The expected dialog must be queued before the click, which asks for the file at once.
        dialogs.expectOpenFile("Satzbeschreibung", dir.write("REC.cpy", Copybook));
        click("FieldBt");
        dialogs.verify();
        ASSERT_NE(fieldForm(), nullptr);
    }
    // The last record of the page, which is also the one the field window shows. The text is
    // padded with blanks, hence the trim.
    [[nodiscard]] int shownRecord() const { return viewerChild<QLineEdit>("Rmemo")->text().trimmed().toInt(); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> m_main = std::make_unique<TMainForm>();

private:
    std::string m_previousDir;
};

TEST_F(FieldWindowTest, ButtonFitsBesideTheOthers)
{
    EXPECT_EQ(viewerChild<QPushButton>("FieldBt")->text(), "&Felder");
    EXPECT_EQ(cutTexts(*toolkit::windows().EditForm), std::vector<std::string>{});
    // The start position beside it still shows nine digits whole.
    const auto* start = viewerChild<QLineEdit>("Pmemo");
    // Nine digits are the full width in which the viewer pads the start position; the 4 pixels
    // leave some room around them.
    EXPECT_LE(start->fontMetrics().horizontalAdvance("999999999") + 4, start->contentsRect().width());
}

TEST_F(FieldWindowTest, ListsTheShownRecordsFieldsAndFollowsThePages)
{
    openFields();
    EXPECT_EQ(appState().CopybookFile, dir.path() + "/REC.cpy");
    const int last = shownRecord();
    EXPECT_EQ(fieldForm()->findChild<QLabel*>("RecLabel")->text(), QString("Satz %1, 10 Bytes").arg(last));
    ASSERT_EQ(grid()->rowCount(), 3);  // FILLER is not listed
    const QString name = QString::asprintf("R%03d", last);
    // For record 15 the row reads NAME, 1, 4, "52 30 31 35", R015.
    EXPECT_EQ(row(0), (QStringList{"NAME", "1", "4", name.toLatin1().toHex(' ').toUpper(), name}));
    EXPECT_EQ(row(1), (QStringList{"AMOUNT", "5", "2", "12 3C", "123"}));
    // The digits "07" are decoded as a number, so the leading zero is dropped.
    EXPECT_EQ(row(2), (QStringList{"CODE", "7", "2", "30 37", "7"}));
    EXPECT_EQ(cutTexts(*fieldForm()), std::vector<std::string>{});

    // Only the viewer's button is clicked; the open field window has to follow by itself.
    click("BitBtn2");
    const int next = shownRecord();
    EXPECT_GT(next, last);
    EXPECT_EQ(fieldForm()->findChild<QLabel*>("RecLabel")->text(), QString("Satz %1, 10 Bytes").arg(next));
    EXPECT_EQ(grid()->item(0, 4)->text(), QString::asprintf("R%03d", next));

    // A second click keeps the one window and asks nothing.
    click("FieldBt");
    EXPECT_EQ(m_main->findChildren<TFieldForm*>().size(), 1);
}

TEST_F(FieldWindowTest, InvalidFieldInRedWithItsReason)
{
    openFields();
    // Go to record 3 as the last of a page of one record.
    appState().ViewLines = 1;
    dialogs.expectInputBox("Data_File", "Satz_Nummer:", "3");
    click("BitBtn6");
    dialogs.verify();
    ASSERT_EQ(shownRecord(), 3);
    const QStringList amount = row(1);
    EXPECT_EQ(amount[3], "20 20");
    EXPECT_TRUE(amount[4].startsWith(QString::fromUtf8("ungültig: "))) << amount[4].toStdString();
    // The prefix alone is ten characters long, so anything longer means that a reason follows it.
    EXPECT_GT(amount[4].size(), 10);
    EXPECT_EQ(grid()->item(1, 0)->foreground().color(), QColor(200, 0, 0));
    // The record's valid fields keep their usual colour; only the failing row turns red.
    EXPECT_NE(grid()->item(0, 0)->foreground().color(), QColor(200, 0, 0));
}

TEST_F(FieldWindowTest, FieldsAsAlternatingBandsOverEveryRecord)
{
    auto* memo = viewerChild<QPlainTextEdit>("Memo1");
    EXPECT_TRUE(memo->extraSelections().isEmpty());
    openFields();
    const QList<QTextEdit::ExtraSelection> bands = memo->extraSelections();
    const int records = memo->document()->blockCount();
    // Three listed fields for each record on the page; FILLER gets no band.
    ASSERT_EQ(bands.size(), 3 * records);
    for (int i = 0; i < bands.size(); ++i) {
        const int line = i / 3;
        const int start = memo->document()->findBlockByNumber(line).position();
        // Columns count from 0 and the end is exclusive. Byte offsets serve as columns because the
        // viewer shows one character for each byte, packed ones included.
        const int from[] = {0, 4, 6}, to[] = {4, 6, 8};
        EXPECT_EQ(bands[i].cursor.selectionStart() - start, from[i % 3]) << i;
        EXPECT_EQ(bands[i].cursor.selectionEnd() - start, to[i % 3]) << i;
        const QColor colour = bands[i].format.background().color();
        if (line == 2 && i % 3 == 1)
            EXPECT_EQ(colour, QColor(255, 200, 200)) << "record 3's packed field";
        else
            EXPECT_EQ(colour, i % 3 == 1 ? QColor(205, 235, 255) : QColor(255, 255, 200)) << i;
    }
}

TEST_F(FieldWindowTest, CancelledChoiceOpensNothing)
{
    // openFields() cannot be used here, as it asserts that a field window appears.
    dialogs.expectOpenFile("Satzbeschreibung", "");
    click("FieldBt");
    dialogs.verify();
    EXPECT_EQ(fieldForm(), nullptr);
    EXPECT_TRUE(appState().CopybookFile.empty());
}

TEST_F(FieldWindowTest, CopybookThatDoesNotParseIsSaidAndNotKept)
{
    dialogs.expectOpenFile("Satzbeschreibung", dir.write("BAD.cpy", "       01  REC.\n           05  NAME  PIC.\n"));
    dialogs.expectMessageBox("", "ERROR");
    click("FieldBt");
    dialogs.verify();
    // Only the start of the message is fixed: the file name without its directory and the line
    // counted from 1. The parser's own wording may change.
    EXPECT_TRUE(dialogs.lastText.starts_with("BAD.cpy: Zeile 2: ")) << dialogs.lastText;
    EXPECT_EQ(fieldForm(), nullptr);
    EXPECT_TRUE(appState().CopybookFile.empty());
    EXPECT_TRUE(viewerChild<QPlainTextEdit>("Memo1")->extraSelections().isEmpty());
}

} // namespace

// A code page or copybook chosen while the field window is open is the one it
// shows from the next page on, and its title names the copybook.
TEST_F(FieldWindowTest, ANewChoiceReachesTheOpenFieldWindow)
{
    openFields();
    EXPECT_EQ(grid()->item(2, 4)->text(), "7");
    // Changing the state alone does not redraw the window. The page click that follows makes it
    // read the new value.
    appState().CopybookCodePage = "037";
    click("BitBtn2");
    const int shown = shownRecord();
    // ASCII digits are no zoned digits in an EBCDIC code page.
    EXPECT_EQ(grid()->item(2, 0)->foreground().color(), QColor(200, 0, 0));
    // The name suffers as well: its ASCII bytes stand for other characters in code page 037.
    EXPECT_NE(grid()->item(0, 4)->text(), QString::asprintf("R%03d", shown));

    dir.write("OTHER.cpy", "       01  REC.\n           05  WHOLE     PIC X(8).\n");
    // Set directly, because another click on the field button asks for no file while the window is
    // open.
    appState().CopybookFile = dir.path() + "/OTHER.cpy";
    appState().CopybookCodePage = "ascii";
    click("BitBtn3");
    // The new copybook has a single field, so the three rows of the old one must be gone and not
    // just overwritten.
    ASSERT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(grid()->item(0, 0)->text(), "WHOLE");
    EXPECT_EQ(fieldForm()->windowTitle(), "Felder - OTHER.cpy");
    EXPECT_EQ(m_main->findChildren<TFieldForm*>().size(), 1);
}
