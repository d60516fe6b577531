// The dBase browser and info windows on real tables opened through the open
// command, and the other commands that meet an open table.
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/openinputfile.h"
#include "app/forms/tmainform.h"
#include "app/settings.h"
#include "convert/forms/tconvform.h"
#include "dbase/dbaseinfo.h"
#include "dbase/dbasetable.h"
#include "dbase/forms/tdbform.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "input/forms/tftbox.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "toolkit/dispatch.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"
#include "viewers/forms/tfiform.h"
#include "viewers/forms/tlogform.h"
#include "support/commandoutput.h"

namespace {

using platform::beep::CriticalStop;

// One text serves several cases: stepping past the end, a jump beyond it, and a table without
// records.
const char* const LastRecord = "Letzter Satz!";
const char* const FirstRecord = "Erster Satz!";

// Record n holds "Satz" and its number, the number as a price, and "T". Records count from 1, so
// the default of 0 for deleted marks none.
std::string numberedTable(int records, int deleted = 0)
{
    DbfSpec spec;
    spec.fields = SampleFields();
    for (int n = 1; n <= records; ++n)
        spec.records.push_back(
            DbfRecord(spec.fields, {"Satz" + std::to_string(n), std::to_string(n) + ".00", "T"}, n == deleted ? '*' : ' '));
    return BuildDbf(spec);
}

// The final "-" sends the text to standard output, where CommandOutput picks it up; -layout keeps
// a name and its value on the same line.
std::string pdfText(const std::string& pdf)
{
    return CommandOutput("pdftotext -layout \'" + pdf + "\' -");
}

// Gives each test a main window of its own and the helpers that drive the browser through its
// buttons. Expected dialogs are announced before the action that raises them, and dialogs.verify()
// afterwards settles whether they came.
class DbFormTest : public DbaseTest {
protected:
    void SetUp() override
    {
        DbaseTest::SetUp();
        m_main = std::make_unique<TMainForm>();
    }
    void TearDown() override
    {
        // The main window goes first, then the deletions it left pending are carried out, and only
        // then does the base class clean up. No event loop runs here, so deferred deletions would
        // otherwise stay queued.
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DbaseTest::TearDown();
    }

    // Chooses the table in the open dialog and runs the open command; returns the browser.
    TdbForm* openThroughCommand(const std::string& name, const std::string& bytes, bool empty = false)
    {
        dialogs.expectOpenFile("Zandor v1.5d", dir.write(name, bytes));
        // A table without records already reports the last record while it opens, so that box has
        // to be announced before the command runs.
        if (empty)
            dialogs.expectMessageBox(LastRecord, "ERROR");
        toolkit::dispatch([] { OpenInputFile(); });
        dialogs.verify();
        // Beeps from the opening are dropped, so a test that looks at dialogs.beeps sees just what
        // its own clicks caused.
        dialogs.beeps.clear();
        return toolkit::windows().dbForm;
    }
    static void click(QWidget* window, const char* button)
    {
        auto* b = window->findChild<QPushButton*>(button);
        // A fatal assertion leaves only this helper: with a missing button the test is marked
        // failed but its next lines still run.
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // Answers the record number prompt. A message is given when the answer lies outside the table,
    // since a box then follows the prompt.
    void goTo(TdbForm* browser, const std::string& answer, const char* message = nullptr)
    {
        dialogs.expectInputBox("DB-File", "Satz_Nummer:", answer);
        if (message)
            dialogs.expectMessageBox(message, "ERROR");
        click(browser, "GtoBt");
        dialogs.verify();
    }
    // Counts the browser windows in the frame. Windows closed with a deferred deletion would still
    // be listed, so those deletions are carried out first.
    [[nodiscard]] int browsers() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int count = 0;
        for (QMdiSubWindow* window : m_main->Frame()->subWindowList())
            count += window->widget()->objectName() == "dbForm" ? 1 : 0;
        return count;
    }

    // Created after the base class's SetUp and released before its TearDown.
    std::unique_ptr<TMainForm> m_main;
};

TEST_F(DbFormTest, OpenCommandNamesOpensAndShowsTheTable)
{
    TdbForm* browser = openThroughCommand("ADRESSEN.DBF", numberedTable(3, 2));
    const AppState& s = appState();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->windowTitle(), "dBase-File");
    EXPECT_EQ(browsers(), 1);
    EXPECT_EQ(s.DbfOpen, 1);
    EXPECT_EQ(s.DbfTable->Name, dir.file("ADRESSEN.DBF"));
    // The output name carries no folder, while the name of the structure report just below is a
    // full path.
    EXPECT_EQ(s.DbfOutFileName, "ADRESSEN.dat");
    EXPECT_EQ(s.StructFileName, dir.file("ADRESSEN.stb"));
    EXPECT_TRUE(platform::fileExists(dir.file("ADRESSEN.stb")));
    EXPECT_EQ(s.WorkDir, dir.path());
    EXPECT_EQ(m_main->LogLines().mid(1, 1), QStringList{QString::fromUtf8("Öffne_DBF_Datei")});

    EXPECT_EQ(browser->Cell(0, 0), "SatzNummer:");
    // Row 0 holds the headings and row 1 the record. Column 0 is the record number, set right in
    // six places, and field i stands in column i.
    EXPECT_EQ(browser->Cell(1, 0), "     1");
    EXPECT_EQ(browser->Cell(0, 1), "NAME");
    EXPECT_EQ(browser->Cell(1, 1), "Satz1     ");
    EXPECT_EQ(browser->Cell(0, 2), "PREIS");
    EXPECT_EQ(browser->Cell(1, 3), "T");
    // The table has three fields, so column 4 is the first one past them and must stay blank.
    EXPECT_EQ(browser->Cell(0, 4), "");

    click(browser, "FwdBt");
    EXPECT_EQ(browser->Cell(1, 0), "     2");
    EXPECT_EQ(browser->Cell(1, 1), "Satz2     ") << "a deleted record shows like any other";
}

TEST_F(DbFormTest, StepsStopAtEitherEnd)
{
    TdbForm* browser = openThroughCommand("DREI.DBF", numberedTable(3));
    AppState& s = appState();
    // Opening shows record 1, so two steps forward reach record 3, the last one; the third step is
    // the one refused.
    click(browser, "FwdBt");
    click(browser, "FwdBt");
    EXPECT_EQ(s.DbfTable->Position, 3);
    dialogs.expectMessageBox(LastRecord, "ERROR");
    click(browser, "FwdBt");
    dialogs.verify();
    EXPECT_EQ(s.DbfTable->Position, 3);
    EXPECT_EQ(browser->Cell(1, 1), "Satz3     ");
    // Exactly one beep is recorded, which also shows that the two successful steps were silent.
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default});

    click(browser, "BkwBt");
    click(browser, "BkwBt");
    // The beep from the far end is still recorded and would spoil the comparison below.
    dialogs.beeps.clear();
    dialogs.expectMessageBox(FirstRecord, "ERROR");
    click(browser, "BkwBt");
    dialogs.verify();
    EXPECT_EQ(s.DbfTable->Position, 1);
    EXPECT_EQ(browser->Cell(1, 1), "Satz1     ");
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default1});
}

// An answer outside the table is not rejected: it reports the nearer end and then shows that
// record. In a table of ten, "-5" leads to record 1 and "99" to record 10.
TEST_F(DbFormTest, GoToClampsToTheTable)
{
    TdbForm* browser = openThroughCommand("ZEHN.DBF", numberedTable(10));
    struct Case {
        const char* answer;
        const char* message;
        std::int32_t shown;
    };
    for (const Case& c : {Case{"7", nullptr, 7}, Case{"0", FirstRecord, 1}, Case{"-5", FirstRecord, 1},
                          Case{"99", LastRecord, 10}}) {
        SCOPED_TRACE(c.answer);
        goTo(browser, c.answer, c.message);
        EXPECT_EQ(appState().DbfTable->Position, c.shown);
        EXPECT_EQ(browser->Cell(1, 1), QString("Satz%1").arg(c.shown).leftJustified(10));
    }
    // The last case left the browser at record 10, so this jump gives the refused answer below a
    // position of its own to preserve.
    goTo(browser, "7");
    EXPECT_EQ(browser->Cell(1, 0), "     7");

    // Text that is no number brings an error dialog instead of one of the end messages, and the
    // position stays at 7.
    dialogs.expectInputBox("DB-File", "Satz_Nummer:", "sieben");
    dialogs.expectMessageDialog("'sieben' ist kein gültiger Integerwert", platform::MsgDlgType::Error);
    click(browser, "GtoBt");
    dialogs.verify();
    EXPECT_EQ(appState().DbfTable->Position, 7);
}

// Position 0 stands for no current record. The headings of the fields stay blank too; only the
// label of the record number is shown.
TEST_F(DbFormTest, TableWithoutRecordsShowsAnEmptyGrid)
{
    TdbForm* browser = openThroughCommand("LEER.DBF", numberedTable(0), true);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(appState().DbfTable->Position, 0);
    EXPECT_EQ(browser->Cell(0, 0), "SatzNummer:");
    EXPECT_EQ(browser->Cell(1, 0), "");
    EXPECT_EQ(browser->Cell(0, 1), "");
    // All three buttons give the same message, the backward one included, and the jump refuses
    // before it asks for a number: no input box is announced here.
    for (const char* button : {"FwdBt", "BkwBt", "GtoBt"}) {
        SCOPED_TRACE(button);
        dialogs.expectMessageBox(LastRecord, "ERROR");
        click(browser, button);
        dialogs.verify();
        EXPECT_EQ(appState().DbfTable->Position, 0);
    }
}

TEST_F(DbFormTest, SecondTableReplacesTheFirst)
{
    TdbForm* first = openThroughCommand("EINS.DBF", numberedTable(5));
    // The first table is left at record 4 so that a position carried over to the second, which has
    // only two records, would show up.
    goTo(first, "4");
    TdbForm* second = openThroughCommand("ZWEI.DBF", numberedTable(2));
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(browsers(), 1);
    EXPECT_EQ(appState().DbfTable->Name, dir.file("ZWEI.DBF"));
    EXPECT_EQ(second->Cell(1, 0), "     1");
    EXPECT_EQ(appState().DbfTable->RecordCount, 2);
}

// The browser's own button and the frame's close button must have the same effect: one beep, no
// table and no window.
TEST_F(DbFormTest, CloseButtonClosesTheTableWithOneBeep)
{
    TdbForm* browser = openThroughCommand("A.DBF", numberedTable(3));
    click(browser, "DBCloseBtn");
    const AppState& s = appState();
    EXPECT_EQ(dialogs.beeps, std::vector<int>{CriticalStop});
    EXPECT_EQ(s.DbfOpen, 0);
    EXPECT_EQ(s.DbfTable, nullptr) << "closing drops the table and its file";
    EXPECT_TRUE(toolkit::windows().dbForm.isNull());
    EXPECT_EQ(browsers(), 0);

    openThroughCommand("B.DBF", numberedTable(3));
    // The first browser is already gone, so the front window is the one just opened.
    m_main->Frame()->subWindowList().front()->close();  // the frame's close button
    EXPECT_EQ(dialogs.beeps, std::vector<int>{CriticalStop});
    EXPECT_EQ(s.DbfOpen, 0);
    EXPECT_EQ(s.DbfTable, nullptr);
    EXPECT_EQ(browsers(), 0);
}

TEST_F(DbFormTest, InfoWindowListsTheFields)
{
    TdbForm* browser = openThroughCommand("PREISE.DBF", numberedTable(3));
    click(browser, "DBInfoBt");
    QWidget* info = nullptr;
    // The button's click returns nothing, so the info window is looked up by its object name among
    // the frame's windows.
    for (QMdiSubWindow* window : m_main->Frame()->subWindowList())
        if (window->widget()->objectName() == "DBInfo")
            info = window->widget();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), "Dbase-Info");
    const QStringList lines = info->findChild<QPlainTextEdit*>("DBIMemo")->toPlainText().split('\n');
    // The sizes fit together: the header takes 129 bytes, and three records of 19 data bytes plus
    // one deletion mark take 60, which makes 189. The record length shown leaves the mark out.
    EXPECT_EQ(lines, (QStringList{"Datei_Name          : " + QString::fromStdString(dir.file("PREISE.DBF")),
                                  QString::fromUtf8("Datei_Größe in Bytes: 189"),
                                  QString::fromUtf8("Satz_Länge          : 19"),
                                  "Satz_Zahl           : 3",
                                  QString::fromUtf8("Länge vom Header    : 129"),
                                  QString(46, '_'),
                                  QString(20, ' '),
                                  "Feld Name         Typ  Lth  Dezimal",
                                  QString(20, ' '),
                                  "NAME              : C : 10 :  ",
                                  "PREIS             : N : 8  :  2",
                                  "AKTIV             : L : 1  :  "}));
    click(info, "OKButton");
    // Opening the info window and confirming it add up to two beeps, since the list was empty once
    // the table was open.
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{CriticalStop, CriticalStop}));
    EXPECT_EQ(appState().DbfOpen, 1) << "the info window leaves the table open";
}

TEST_F(DbFormTest, PrintOfTheRecordLinesUpItsNames)
{
    TdbForm* browser = openThroughCommand("DRUCK.DBF", numberedTable(3));
    const AppState& s = appState();
    // The lines are checked as built first, where the spacing is exact. Names are set right in 20
    // places so that the colons line up, and the umlauts are single bytes of the Windows character
    // set.
    const std::vector<std::string> lines =
        dbase::RecordPrintLines(*s.DbfTable, s.DbfTable->FileSize, s.DbfNames, s.DbfValues, s.DbfRowCount);
    EXPECT_EQ(lines, (std::vector<std::string>{"", "Datei Name        : " + dir.file("DRUCK.DBF"),
                                               "Satz-Zahl         : 3", "Dateigr\xF6sse       : 189",
                                               "L\xE4nge vom Header  : 129", "Satz-L\xE4nge        : 19", "", "",
                                               "                NAME : Satz1     ",
                                               "               PREIS : 1.00    ",
                                               "               AKTIV : T"}));
    const std::string pdf = dir.file("satz.pdf");
    // The print is directed into a file, so its text can be read back.
    dialogs.expectPrint(pdf);
    click(browser, "PrintBt");
    dialogs.verify();
    const std::string text = pdfText(pdf);
    // Only fragments are searched for, because the text taken from a PDF need not keep the line's
    // exact spacing.
    EXPECT_NE(text.find("PREIS : 1.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Satz-Zahl"), std::string::npos) << text;
}

// The grid shows at most 70 fields. With 75, column 71 holds dots as its heading and the count of
// shown fields as its value, so the cut is visible to the user.
TEST_F(DbFormTest, WideTableSaysHowManyFieldsTheGridShows)
{
    DbfSpec spec;
    for (int i = 1; i <= 75; ++i)
        spec.fields.push_back({"F" + std::to_string(i), 'C', 2});
    spec.records = {DbfRecord(spec.fields, {})};
    TdbForm* browser = openThroughCommand("BREIT.DBF", BuildDbf(spec));
    EXPECT_EQ(browser->Cell(0, 70), "F70");
    EXPECT_EQ(browser->Cell(0, 71), "...");
    EXPECT_EQ(browser->Cell(1, 71), "70 von 75 Feldern gezeigt");
}

TEST_F(DbFormTest, RefusedTableEndsTheProgramWithoutABrowser)
{
    dialogs.expectOpenFile("Zandor v1.5d", dir.write("KAPUTT.DBF", "\x30 kein dBase"));
    dialogs.expectMessageBox("Kein DBase_File!?", "ERROR / NEUSTART!");
    try {
        // Called directly rather than through dispatch, so that the ProgramEnded it throws arrives
        // at the catch below.
        OpenInputFile();
        ADD_FAILURE() << "the program goes on";
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.status, 1);
    }
    dialogs.verify();
    EXPECT_TRUE(toolkit::windows().dbForm.isNull());
    EXPECT_EQ(browsers(), 0);
    // The refusal comes before the structure report is written, so a rejected file leaves nothing
    // beside it.
    EXPECT_FALSE(platform::fileExists(dir.file("KAPUTT.stb")));
}

TEST_F(DbFormTest, VariableRecordsAreRefusedWhileATableIsOpen)
{
    openThroughCommand("FIX.DBF", numberedTable(3));
    TFTBox box;
    dialogs.expectMessageBox("dbase-files sind fix!", "Error");
    // Checking the button runs its handler at once, so the box must be announced before this line.
    // The handler puts the choice back to fixed records and opens no delimiter window.
    box.findChild<QRadioButton*>("FTVarBtn")->setChecked(true);
    dialogs.verify();
    EXPECT_EQ(appState().RecForm, RecordForm::Fix);
    EXPECT_TRUE(box.findChild<QRadioButton*>("FTFixBtn")->isChecked());
    EXPECT_TRUE(toolkit::windows().DeliForm.isNull());
    EXPECT_EQ(browsers(), 1);
}

TEST_F(DbFormTest, ExitClosesTheTable)
{
    openThroughCommand("ENDE.DBF", numberedTable(3));
    AppState& s = appState();
    // The settings path points into the test's folder, so the exit works on a file there.
    s.SettingsPath = dir.file("workset.ini");
    SettingsList settings;
    ExitProgram(settings);
    EXPECT_EQ(s.DbfOpen, 0);
    EXPECT_EQ(s.DbfTable, nullptr);
}

// Runs the conversion twice on one open table: first with running numbers into a new file, then
// without them over the existing one.
TEST_F(DbFormTest, ConvertCommandRunsTheDbasePass)
{
    AppState& s = appState();
    s.StartDir = ZANDOR_DATA_DIR;
    toolkit::windows().LogForm = new TLogForm(m_main.get());
    toolkit::windows().ConvForm = new TConvForm(m_main.get());
    toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(0));
    openThroughCommand("KUNDEN.DBF", numberedTable(3, 2));
    // Running numbers add seven digits to each record. The pass switches them off again when it
    // ends, so the second run below writes none.
    s.RunNoOn = 1;
    const auto convert = [this](bool again) {
        dialogs.expectModal("ConvForm", [](QDialog& dialog) { dialog.findChild<QPushButton*>("CPlayBtn")->click(); });
        // The output of the first run already exists on the second, so the question about
        // overwriting comes before the other messages.
        if (again)
            dialogs.expectMessageDialog("Datei existent! Überschreiben?", platform::MsgDlgType::Warning,
                                        platform::MsgResult::Yes);
        dialogs.expectMessageBox("1 gelöschte Sätze gefunden!", "CHECK");
        dialogs.expectMessageDialog("DATDATEI FERTIG!", platform::MsgDlgType::Information);
        m_main->findChild<QPushButton*>("ConvertBtn")->click();
        dialogs.verify();
    };
    convert(false);
    // The deleted record 2 is converted and numbered like the others; the pass merely reports how
    // many it met.
    EXPECT_EQ(dir.read("KUNDEN.dat"), "Satz1     1.00    T0000001\r\n"
                                      "Satz2     2.00    T0000002\r\n"
                                      "Satz3     3.00    T0000003\r\n");
    EXPECT_EQ(m_main->LogLines().last(), "Ini Alles!");
    EXPECT_EQ(s.DbfOpen, 1) << "the table stays open for another run";
    EXPECT_EQ(s.RunNoOn, 0);

    convert(true);
    // Without the number a record is 10 + 8 + 1 = 19 bytes of data, so the twentieth byte is
    // already the carriage return.
    EXPECT_EQ(dir.read("KUNDEN.dat").substr(0, 20), "Satz1     1.00    T\r");
}

TEST_F(DbFormTest, EscapeAndItsLetterCloseTheBrowser)
{
    AppState& s = appState();
    s.StartDir = s.WorkDir = s.WinDir = dir.path();
    s.SettingsPath = dir.file("workset.ini");
    m_main->show();
    m_main->activateWindow();
    // Keys and mnemonics depend on the active window, so the test stops here if the main window
    // does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    TdbForm* browser = openThroughCommand("TASTE.DBF", numberedTable(3));
    auto* grid = browser->findChild<QTableWidget*>("StringGrid1");
    // The grid has the focus when the key arrives, so Escape must work from inside it and not just
    // from a button.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(appState().DbfOpen, 0);
    EXPECT_EQ(browsers(), 0);

    browser = openThroughCommand("TASTE.DBF", numberedTable(3));
    const int soundBefore = appState().SoundOn;
    browser->findChild<QTableWidget*>("StringGrid1")->setFocus();
    // The key goes to the main window, whose sound button shares the letter S with the browser's
    // close button. An unchanged SoundOn shows that only the latter answered.
    QTest::keyClick(m_main.get(), Qt::Key_S, Qt::AltModifier);
    QTest::qWait(250);  // a mnemonic clicks its button after a short animation
    EXPECT_EQ(appState().DbfOpen, 0) << "the active window's \"&Schließen\" wins over \"&SOUND ON/OFF\"";
    EXPECT_EQ(appState().SoundOn, soundBefore);
    EXPECT_EQ(browsers(), 0);
}

// A table is open with everything its opening promised, or not at all: with
// its report refused, the earlier table is gone and nothing is left to convert.
TEST_F(DbFormTest, TableWhoseReportCannotBeWrittenIsNotLeftOpen)
{
    // The convert command at the end of the test needs this window in place, even though it is
    // refused.
    toolkit::windows().ConvForm = new TConvForm(m_main.get());
    openThroughCommand("DREI.DBF", numberedTable(3));
    // A directory that already has the report's name makes it impossible to create the file.
    std::filesystem::create_directory(dir.file("ZEHN.stb"));
    dialogs.expectOpenFile("Zandor v1.5d", dir.write("ZEHN.DBF", numberedTable(10)));
    dialogs.expectMessageDialog("", platform::MsgDlgType::Error);
    toolkit::dispatch([] { OpenInputFile(); });
    dialogs.verify();
    // The error must name the report that could not be written, so the user knows which path is at
    // fault.
    EXPECT_NE(dialogs.lastText.find("ZEHN.stb"), std::string::npos) << dialogs.lastText;
    const AppState& s = appState();
    EXPECT_EQ(s.DbfOpen, 0);
    EXPECT_EQ(s.DbfTable, nullptr);
    EXPECT_TRUE(toolkit::windows().dbForm.isNull());
    EXPECT_EQ(browsers(), 0);

    // Neither table may be converted now: the command finds nothing open and writes no output
    // under either name.
    dialogs.expectMessageBox("Keine Datei geöffnet!", "ERROR");
    m_main->findChild<QPushButton*>("ConvertBtn")->click();
    dialogs.verify();
    EXPECT_FALSE(platform::fileExists(dir.file("ZEHN.dat")));
    EXPECT_FALSE(platform::fileExists(dir.file("DREI.dat")));
}

// "Satz0001" to "Satz0030", each with CR LF: 8 bytes of data.
std::string dataRecords()
{
    std::string bytes;
    for (int n = 1; n <= 30; ++n)
        bytes += QString::asprintf("Satz%04d\r\n", n).toStdString();
    return bytes;
}

// The viewer shows the line end as visible symbols, U+240D for CR and U+240A for LF, after the
// eight characters of data.
QStringList shownDataRecords(int first, int last)
{
    QStringList lines;
    for (int n = first; n <= last; ++n)
        lines << QString::asprintf("Satz%04d", n) + QChar(0x240D) + QChar(0x240A);
    return lines;
}

// A table of 17-byte records opened and browsed after a data file of 8-byte
// records leaves the data file's viewer, its info window and its conversion
// as they were.
TEST_F(DbFormTest, TableBesideADataFileLeavesTheDataFileAlone)
{
    AppState& s = appState();
    s.StartDir = ZANDOR_DATA_DIR;
    toolkit::windows().LogForm = new TLogForm(m_main.get());
    toolkit::windows().ConvForm = new TConvForm(m_main.get());
    toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(0));
    dialogs.expectOpenFile("Zandor v1.5d", dir.write("DATA.DAT", dataRecords()));
    toolkit::dispatch([] { OpenInputFile(); });
    dialogs.verify();
    ASSERT_NE(toolkit::windows().EditForm, nullptr);
    // The data file's length counts CR LF: 8 + 2 = 10. The checks below rely on it staying so
    // while the table is browsed.
    ASSERT_EQ(s.RecLen, 10);

    DbfSpec spec;
    // The widths 12 and 5 give 17 bytes of data, a length that cannot be mistaken for the data
    // file's 8 or 10.
    spec.fields = {{"NAME", 'C', 12}, {"BETRAG", 'N', 5, 2}};
    for (int n = 1; n <= 4; ++n)
        spec.records.push_back(DbfRecord(spec.fields, {"Tabelle" + std::to_string(n), "1.50"}));
    TdbForm* browser = openThroughCommand("TAB.DBF", BuildDbf(spec));
    ASSERT_EQ(s.DbfTable->DataLength(), 17);
    click(browser, "FwdBt");
    click(browser, "FwdBt");
    EXPECT_EQ(s.RecLen, 10);

    auto* memo = toolkit::windows().EditForm->findChild<QPlainTextEdit*>("Memo1");
    dialogs.expectMessageBox(LastRecord, "ERROR");
    // This button jumps to the end of the data file, and the page then holds its last 15 records,
    // 16 to 30. A record length taken from the table would cut them wrongly.
    toolkit::windows().EditForm->findChild<QPushButton*>("BitBtn2")->click();
    dialogs.verify();
    EXPECT_EQ(memo->toPlainText().split('\n'), shownDataRecords(16, 30));

    TFIForm info;
    // The info window gives the length without CR LF, so 8 where RecLen is 10.
    EXPECT_TRUE(info.findChild<QPlainTextEdit*>()->toPlainText().contains(QString::fromUtf8("Satz_Länge        : 8\n")))
        << info.findChild<QPlainTextEdit*>()->toPlainText().toStdString();

    // With the table closed, the convert command turns to the data file, which has stayed open
    // underneath.
    click(browser, "DBCloseBtn");
    s.RunNoOn = 1;
    s.RunNoStart = 1;
    dialogs.expectModal("ConvForm", [](QDialog& dialog) { dialog.findChild<QPushButton*>("CPlayBtn")->click(); });
    dialogs.expectMessageDialog("DATDATEI FERTIG!", platform::MsgDlgType::Information);
    m_main->findChild<QPushButton*>("ConvertBtn")->click();
    dialogs.verify();
    std::string expected;
    // Numbering starts at RunNoStart, so record 1 becomes "Satz0001" followed by "0000001" and its
    // line end.
    for (int n = 1; n <= 30; ++n)
        expected += QString::asprintf("Satz%04d%07d\r\n", n, n).toStdString();
    // The data file keeps its own output; the table's name is the table's.
    EXPECT_EQ(s.OutFileName, "DATAc.dat");
    EXPECT_EQ(s.DbfOutFileName, "TAB.dat");
    EXPECT_EQ(dir.read("DATAc.dat"), expected);
    EXPECT_FALSE(platform::fileExists(dir.file("TAB.dat")));
}

// A path is the file system's bytes: the report keeps them as they are, and
// the windows show the name as the file system spells it.
TEST_F(DbFormTest, NameInAFolderWithAnUmlautStaysAsSpelled)
{
    // The folder name holds the two UTF-8 bytes of the umlaut, C3 B6.
    const std::string folder = dir.file("J\xC3\xB6rg");
    std::filesystem::create_directory(folder);
    const std::string name = folder + "/KUNDEN.DBF";
    // The file lies in a subfolder and is written by its full path, so the open command is run
    // here by hand instead of through the helper.
    TempDir::writeTo(name, numberedTable(2));
    dialogs.expectOpenFile("Zandor v1.5d", name);
    toolkit::dispatch([] { OpenInputFile(); });
    dialogs.verify();
    TdbForm* browser = toolkit::windows().dbForm;
    ASSERT_NE(browser, nullptr);
    const std::vector<std::string> report = platform::readLines(folder + "/KUNDEN.stb");
    ASSERT_FALSE(report.empty());
    // Only the label goes through the Windows character set. The path is appended unconverted, so
    // its umlaut remains two bytes in the report.
    EXPECT_EQ(report[0], platform::ansi("   Datei Name    :  ") + name);

    click(browser, "DBInfoBt");
    QWidget* info = nullptr;
    for (QMdiSubWindow* window : m_main->Frame()->subWindowList())
        if (window->widget()->objectName() == "DBInfo")
            info = window->widget();
    ASSERT_NE(info, nullptr);
    const QString shown = info->findChild<QPlainTextEdit*>("DBIMemo")->toPlainText().split('\n').front();
    EXPECT_EQ(shown, "Datei_Name          : " + QString::fromUtf8(name.c_str()));
    // The window must show one real umlaut, not two characters made from its two bytes.
    EXPECT_TRUE(shown.contains(QString::fromUtf8("/Jörg/")));
}

} // namespace
