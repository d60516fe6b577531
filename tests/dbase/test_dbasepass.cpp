// The dBase conversion pass on real tables: lines, deleted records, prefix,
// suffix, running numbers, translations, the part and cross-section rules,
// and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/forms/rundialogobserver.h"
#include "convert/dbasepass.h"
#include "convert/recordingdisplay.h"
#include "dbase/dbasereader.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;
using Lines = std::vector<std::string>;

// Text of the closing dialog, which run() expects unless it is told that the pass will not finish.
const char* const Finished = "DATDATEI FERTIG!";

// Gives the data part of record n as the output should show it. DbfRecord puts the deletion flag
// in front, and substr(1) takes it off again, which leaves 19 bytes: 10 + 8 + 1.
std::string recordData(int n)
{
    return DbfRecord(SampleFields(), {"Satz" + std::to_string(n), std::to_string(n) + ".00", "T"}).substr(1);
}

// Records count from 1, so the default deleted = 0 marks none. A declared count of 0 or more
// overrides the header figure and may exceed the records stored; -1 lets BuildDbf count them.
std::string numberedTable(int records, int deleted = 0, std::int64_t declared = -1)
{
    DbfSpec spec;
    spec.fields = SampleFields();
    for (int n = 1; n <= records; ++n)
        spec.records.push_back((n == deleted ? "*" : " ") + recordData(n));
    if (declared >= 0)
        spec.recordCount = declared;
    return BuildDbf(spec);
}

// Splits CR LF lines; the text must end with CR LF.
Lines crlfLines(const std::string& text)
{
    Lines lines;
    std::size_t start = 0;
    // Each search starts behind the last CR LF found. Bytes after the final one are not collected,
    // and start then stays short of the text's size, which the check below reports.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line ends with CR LF";
    return lines;
}

class DbasePassTest : public DbaseTest {
protected:
    // A refused table makes ASSERT_EQ leave this helper alone; the calling test goes on with the
    // failure recorded.
    void open(const std::string& bytes)
    {
        openTable("TAB.DBF", bytes);
        ASSERT_EQ(openCode, 0);
        AppState& s = appState();
        s.DbfOutFileName = "TAB.dat";
        // Beeps from opening the table must not count as beeps of the pass.
        dialogs.beeps.clear();
    }
    // Runs the pass expecting its closing dialog.
    void run(bool finished = true)
    {
        if (finished)
            dialogs.expectMessageDialog(Finished, MsgDlgType::Information);
        // Works on the table that open() left in the state, so a test has to call open() first.
        RunDbasePassInWindow(*appState().DbfTable, display);
        dialogs.verify();
    }
    [[nodiscard]] Lines output() const { return crlfLines(dir.read("TAB.dat")); }

    // One display serves the whole test, so after two calls of run() its counts cover both.
    RecordingDisplay display;
};

TEST_F(DbasePassTest, OneLinePerRecord)
{
    open(numberedTable(3));
    run();
    EXPECT_EQ(output(), (Lines{recordData(1), recordData(2), recordData(3)}));
    EXPECT_EQ(display.stops, 1);
    EXPECT_EQ(display.ctrlText, "    0");
    EXPECT_EQ(appState().RunNoStart, 1);
    EXPECT_EQ(dialogs.beeps.back(), platform::beep::Exclamation);
}

TEST_F(DbasePassTest, DeletedRecordsLeftOutOrKept)
{
    open(numberedTable(3, 2));
    AppState& s = appState();
    s.RunNoOn = 1;
    s.KeepDeleted = 0;
    dialogs.expectMessageBox("1 gelöschte Sätze ausgeschlossen!", "CHECK");
    run();
    // The left-out record still uses up its number: record 3 carries 0000003, not 0000002.
    EXPECT_EQ(output(), (Lines{recordData(1) + "0000001", recordData(3) + "0000003"}));

    s.KeepDeleted = 1;
    s.RunNoOn = 0;
    // The output of the first run is still there, so the second run has to ask before replacing
    // it.
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    dialogs.expectMessageBox("1 gelöschte Sätze gefunden!", "CHECK");
    run();
    EXPECT_EQ(output(), (Lines{recordData(1), recordData(2), recordData(3)}));
}

TEST_F(DbasePassTest, PartIsNumberedFromOneAndReadsOnlyItsRecords)
{
    // Ten records declared, four in the file: records 5 to 10 must not be read.
    open(numberedTable(4, 0, 10));
    AppState& s = appState();
    s.PartOn = 1;
    s.PartStart = 2;
    s.PartStop = 4;
    s.RunNoOn = 1;
    run();
    // Numbers follow the position within the part, not the record number in the table: record 2
    // gets 0000001.
    EXPECT_EQ(output(), (Lines{recordData(2) + "0000001", recordData(3) + "0000002", recordData(4) + "0000003"}));
}

TEST_F(DbasePassTest, CrossSectionTakesRecordOneAndEveryStep)
{
    open(numberedTable(10));
    AppState& s = appState();
    s.AvOn = 1;
    // 10 / 3 is rounded to 3. Record 1 comes on top of the three multiples 3, 6 and 9, so a count
    // of 3 gives four lines.
    s.AvCount = 3;  // step 3: records 1, 3, 6, 9
    run();
    EXPECT_EQ(output(), (Lines{recordData(1), recordData(3), recordData(6), recordData(9)}));
}

TEST_F(DbasePassTest, SuffixAndRunningNumber)
{
    open(numberedTable(2));
    AppState& s = appState();
    s.InsOn = 1;
    s.InsMode = InsertMode::Suffix;
    s.InsText[0] = '#';
    s.RunNoOn = 1;
    run();
    // The suffix stands between the data and the running number.
    EXPECT_EQ(output(), (Lines{recordData(1) + "#0000001", recordData(2) + "#0000002"}));
}

TEST_F(DbasePassTest, PrefixAndRecordAreTranslatedWhole)
{
    open(numberedTable(1));
    AppState& s = appState();
    // The table leaves every byte alone except T and >, so the expected line shows exactly where
    // the translation was applied. In the prefix >>T all three bytes change; in the record only
    // the closing T does.
    for (int b = 0; b < 256; ++b)
        s.AnsToEbcTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b == 'T' ? 'X' : b == '>' ? '<' : b);
    s.TransName = Translation::AnsToEbc;
    s.InsOn = 1;
    s.InsMode = InsertMode::Prefix;
    std::memcpy(s.InsText.data(), ">>T", 3);
    s.RunNoOn = 1;
    run();
    std::string expected = "<<X" + recordData(1);
    expected.back() = 'X';  // the record's last byte, behind the first RecLen bytes
    // The running number comes out in EBCDIC digits, F0 for 0 and F1 for 1. The table above maps
    // the digits to themselves, so these bytes cannot come from it.
    EXPECT_EQ(output(), Lines{expected + "\xF0\xF0\xF0\xF0\xF0\xF0\xF1"});
}

TEST_F(DbasePassTest, DosTextBecomesWindowsText)
{
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 6}};
    // 0x81 is the u umlaut in the DOS code set, 0xFC the same letter in the Windows one. The name
    // fills the field's six bytes, so no blanks follow.
    spec.records = {" M\x81ller"};
    open(BuildDbf(spec));
    appState().TransName = Translation::AscToAns;
    run();
    EXPECT_EQ(output(), Lines{"M\xFCller"});
}

TEST_F(DbasePassTest, EbcdicIsRefusedOnceAndTheRecordsStayAsStored)
{
    open(numberedTable(3));
    appState().TransName = Translation::EbcToAsc;
    // One message is expected for three records: the refusal belongs to the run, not to each
    // record.
    dialogs.expectMessageBox("Kein DBF in EBCDIC möglich!", "ERROR");
    run();
    EXPECT_EQ(output(), (Lines{recordData(1), recordData(2), recordData(3)}));
    EXPECT_EQ(appState().TransName, Translation::None);
}

TEST_F(DbasePassTest, DataFileOptionsAreSwitchedOff)
{
    open(numberedTable(3));
    AppState& s = appState();
    s.SplitCount = 100;
    s.MakeFix = 1;
    s.RecForm = RecordForm::Variable;
    // Three settings are turned back, but only two messages are expected.
    dialogs.expectMessageBox("Split für nur für DATDateien!", "CHECK");
    dialogs.expectMessageBox("DBase-Dateien sind fix!", "CHECK");
    run();
    EXPECT_EQ(output().size(), 3u);
    EXPECT_EQ(s.SplitCount, 0);
    EXPECT_EQ(s.MakeFix, 0);
    EXPECT_EQ(s.RecForm, RecordForm::Fix);
}

TEST_F(DbasePassTest, DeclinedOverwriteAndFailedCheckKeepTheOldFile)
{
    open(numberedTable(3));
    dir.write("TAB.dat", "alt\r\n");
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::No);
    run(false);
    EXPECT_EQ(dir.read("TAB.dat"), "alt\r\n");

    appState().PartStop = 4;  // the check looks at it even with the part option off
    // Yes to overwriting is not enough to lose the old file: the check that follows still refuses,
    // as 4 is more than the 3 records, and the content has to survive that.
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    dialogs.expectMessageBox("Start_Satz oder Stop_Satz > SatzZahl!", "Part_Of_File");
    run(false);
    EXPECT_EQ(dir.read("TAB.dat"), "alt\r\n");
    EXPECT_EQ(display.resets, 1);
}

// A short output is never taken for the converted table: the older file
// stays, and nothing says the run finished.
TEST_F(DbasePassTest, MissingRecordEndsThePassAndKeepsTheOlderOutput)
{
    // The header declares five records and the file holds two, so the pass fails at record 3,
    // after two good lines.
    open(numberedTable(2, 0, 5));
    dialogs.expectMessageBox("Satz 3: Versucht hinter EOF zu lesen! Konvertierung abgebrochen.", "ERROR");
    run(false);
    EXPECT_FALSE(platform::fileExists("TAB.dat")) << "no output with records missing";
    EXPECT_EQ(display.stops, 1);

    dir.write("TAB.dat", "alt\r\n");
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    dialogs.expectMessageBox("Satz 3: Versucht hinter EOF zu lesen! Konvertierung abgebrochen.", "ERROR");
    run(false);
    EXPECT_EQ(dir.read("TAB.dat"), "alt\r\n");
}

TEST_F(DbasePassTest, StopRequestEndsThePassAndKeepsTheOlderOutput)
{
    open(numberedTable(3));
    dir.write("TAB.dat", "alt\r\n");
    dialogs.escape = true;
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    // The first No lets the pass go on, and the question comes again; only the Yes ends it.
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::No);
    dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
    run(false);
    EXPECT_EQ(dir.read("TAB.dat"), "alt\r\n");
    EXPECT_EQ(display.stops, 1);
}

TEST_F(DbasePassTest, PartFromRecordZeroStartsWithTheFirstRecord)
{
    open(numberedTable(5));
    dir.write("TAB.dat", "alt\r\n");
    AppState& s = appState();
    s.PartOn = 1;
    s.PartStart = 0;
    s.PartStop = 2;
    s.RunNoOn = 1;
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    run();
    // A start of 0 does not shift the numbering: record 1 still gets 0000001.
    EXPECT_EQ(output(), (Lines{recordData(1) + "0000001", recordData(2) + "0000002"}));
}

TEST_F(DbasePassTest, ControlCodesAreLookedForInTheStoredRecord)
{
    DbfSpec spec;
    spec.fields = {{"TEXT", 'C', 30}};
    // Flag, then 3 + 1 + 4 bytes of text and 22 blanks, which fill the field's 30. The tab is the
    // only control code in it.
    spec.records = {std::string(" Tab\there") + std::string(22, ' ')};
    open(BuildDbf(spec));
    appState().HexLogOn = 1;
    run();
    EXPECT_EQ(appState().CtrlCount, 1);
    EXPECT_EQ(display.log[3 + 9].substr(0, 10), "        09");
}

TEST_F(DbasePassTest, ProgressIsTheSameWithEbcdicDigits)
{
    open(numberedTable(150));
    appState().RunNoOn = 1;
    run();
    const std::vector<int> plain = display.progress;
    EXPECT_EQ(plain.size(), 75u);  // 150 records, a step every 2

    // A fresh display keeps the steps of the first run out of the comparison. run() always uses
    // the fixture's own display, so the pass is called directly here.
    RecordingDisplay ebcdic;
    AppState& s = appState();
    s.RunNoOn = 1;
    s.TransName = Translation::AnsToEbc;
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    dialogs.expectMessageDialog(Finished, MsgDlgType::Information);
    RunDbasePassInWindow(*appState().DbfTable, ebcdic);
    dialogs.verify();
    EXPECT_EQ(ebcdic.progress, plain);
}

TEST_F(DbasePassTest, LinesAgreeWithDbfread)
{
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 20}, {"PLZ", 'N', 5}, {"DATUM", 'D', 8}, {"OK", 'L', 1}};
    // The fixed seed gives the same table on every run.
    std::mt19937 random(4711);
    for (int i = 0; i < 200; ++i) {
        // The literal is split because a hex escape takes in every hex digit that follows: without
        // the break the e would become part of \xdf.
        std::string name = "Gr\xf6\xdf" "e " + std::to_string(random() % 100000);
        // Overwrites the fourth byte, \xdf, so that some names carry a zero byte in the middle of
        // the text.
        if (i % 7 == 0)
            name[3] = '\0';
        // Records 4, 13, 22 and so on, counted from 0, are marked deleted: 22 of the 200.
        spec.records.push_back(DbfRecord(spec.fields, {name, std::to_string(random() % 99999), "19961222", "T"},
                                         i % 9 == 4 ? '*' : ' '));
    }
    open(BuildDbf(spec));
    appState().KeepDeleted = 0;
    dialogs.expectMessageBox("", "CHECK");  // the deleted records left out
    run();
    const std::string peer = std::string(ZANDOR_DATA_DIR) + "/../bench/dbfread_peer.py";
    // The script reads and writes by bare names, which works because the temporary directory is
    // the current one. If it fails, the test ends here instead of comparing with a file that may
    // not exist.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + peer + " lines TAB.DBF PEER.dat").c_str()), 0);
    EXPECT_EQ(dir.read("TAB.dat"), dir.read("PEER.dat"));
}

} // namespace
