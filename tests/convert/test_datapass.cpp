// The data file conversion pass on real files, byte for byte, with a display
// that records what the run dialog would show.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "convert/forms/rundialogobserver.h"
#include "convert/conversionsettings.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "input/scandatafile.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "recordingdisplay.h"
#include "state/appstate.h"
#include "support/datafiletest.h"
#include "support/tokens.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

// A table that marks what it translated: every byte b becomes b + 1.
CodeTable plusOne()
{
    // Each byte moves up by one and the cast wraps the last: 'a' becomes 'b', the blank 0x20
    // becomes '!', 0xFF becomes 0x00. The loop counts in an int because an unsigned char would
    // never reach 256.
    CodeTable table;
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b + 1);
    return table;
}

// Fixture for runs on KUNDEN.DAT in a temporary directory. A test opens its bytes with open() or
// openVariable(), sets its options in the application state and calls run() or runUnfinished().
// Since open() sets record length, record count, output name and work directory itself, a test
// that wants other values there has to set them after it.
class DataPassTest : public DataFileTest {
protected:
    // Without a recCount the count comes from an integer division, which drops a short last
    // record: 7 bytes by 3 give 2 records. A test with a cut last record has to pass the count
    // itself. For records with a line end, recLen includes the CR LF.
    void open(const std::string& bytes, int recLen, const char* recEnd, int recCount = -1)
    {
        choose("KUNDEN.DAT", bytes);
        AppState& s = appState();
        s.RecEnd = token<RecordEnd>(recEnd);
        s.DataFile.open(s.InFileName.str());
        s.DataOpen = 1;
        s.FileSize = static_cast<std::int64_t>(bytes.size());
        s.RecLen = recLen;
        s.RecCount = recCount >= 0 ? recCount : static_cast<int>(bytes.size()) / recLen;
        s.OutFileName = "KUNDENc.dat";
        s.WorkDir = dir.path();
    }
    // Lines differ in length, so the count can't be worked out from the size and has to be given.
    // In a run without a width list, recLen covers the written line with its CR LF: 9 leaves 7
    // columns for data, and shorter records are filled up with blanks.
    void openVariable(const std::string& bytes, int recLen, int recCount)
    {
        appState().RecForm = RecordForm::Variable;
        open(bytes, recLen, "YES", recCount);
    }
    // The run dialog's preparation, then the pass, which ends with its message.
    void run(const std::vector<std::string>* widthLines = nullptr)
    {
        PrepareDataRunInWindow(display);
        dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
        RunDataPassInWindow(display, widthLines);
    }
    // The same for a run that does not finish: no "DATDATEI FERTIG!", the
    // dialog closes all the same.
    PassEnd runUnfinished(const std::vector<std::string>* widthLines = nullptr)
    {
        PrepareDataRunInWindow(display);
        const PassEnd end = RunDataPassInWindow(display, widthLines);
        // The number is compared as a total of the display, so this helper suits one run on a
        // fresh display.
        EXPECT_EQ(display.stops, 1);
        return end;
    }
    [[nodiscard]] std::string output(const std::string& name = "KUNDENc.dat") const { return dir.read(name); }
    // Everything in the directory but the input: no file left half-written.
    [[nodiscard]] std::vector<std::string> otherFiles() const
    {
        std::vector<std::string> names;
        // The directory is listed in no fixed order, so a test should compare the result with a
        // single name or by its size, or sort it first.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename() != "KUNDEN.DAT")
                names.push_back(entry.path().filename().string());
        return names;
    }

    RecordingDisplay display;
};

TEST_F(DataPassTest, FixedRecordsWithoutLineEndBecomeTranslatedLines)
{
    // Six bytes by three give the records abc and def. The CR LF added after each is not
    // translated, otherwise 0x0D and 0x0A would come out as 0x0E and 0x0B.
    open("abcdef", 3, "NO");
    appState().TransName = Translation::Customer;
    appState().CustomerTable = plusOne();
    run();
    EXPECT_EQ(output(), "bcd\r\nefg\r\n");
    EXPECT_EQ(display.stops, 1);
    EXPECT_EQ(display.outputName, "KUNDENc.dat");
    // The counter ends on the last record's number, right-aligned in seven columns.
    EXPECT_EQ(display.counter, "      2");
}

TEST_F(DataPassTest, FixedRecordsWithLineEndKeepIt)
{
    open("ab\r\ncd\r\n", 4, "YES");
    appState().TransName = Translation::AnsToAsc;
    run();
    EXPECT_EQ(output(), "ab\r\ncd\r\n");
}

TEST_F(DataPassTest, TranslationLeavesTheLineEndAsItIs)
{
    AppState& s = appState();
    s.RecType = CharacterSet::Ebcdic;
    s.TransName = Translation::EbcToAns;
    s.EbcToAnsTable = plusOne();
    // Here CR and LF are part of the three-byte record, yet only the first byte may change: C1
    // becomes C2 while 0D 0A stay.
    open("\xC1\r\n\xC2\r\n", 3, "YES");
    run();
    EXPECT_EQ(output(), "\xC2\r\n\xC3\r\n");

    s.OutFileName = "VARc.dat";
    // The records end in 0x25 instead of CR LF, and the output gets CR LF in its place. Length 4
    // leaves two data columns, so the single byte C3 is filled with the EBCDIC blank 0x40 before
    // the translation, which turns C3 40 into C4 41.
    openVariable("\xC1\xC2\x25\xC3\x25", 4, 2);
    s.RecDelim = "\x25";
    // open() has just put KUNDENc.dat back as the output name. That file exists from the first
    // half of the test and would bring up the overwrite question, which nothing here expects.
    s.OutFileName = "VARc.dat";
    run();
    EXPECT_EQ(output("VARc.dat"), "\xC2\xC3\r\n\xC4\x41\r\n");
}

TEST_F(DataPassTest, RunningNumberReplacesTheRecordsLineEnd)
{
    open("ab\r\ncd\r\n", 4, "YES");
    appState().RunNoOn = 1;
    appState().RunNoStart = 1;
    run();
    // The record's own CR LF is taken off, seven digits follow the data, and a new CR LF closes
    // the line.
    EXPECT_EQ(output(), "ab0000001\r\ncd0000002\r\n");
    EXPECT_EQ(appState().RunNoStart, 1);  // every output file ends by starting the numbers anew
}

TEST_F(DataPassTest, EbcdicOutputGetsEbcdicDigits)
{
    open("\xC1\xC2", 2, "NO");
    AppState& s = appState();
    s.RecType = CharacterSet::Ebcdic;
    s.RunNoOn = 1;
    // The number is filled with zeros to seven digits, 0004711, and written as F0 to F9 because
    // the record type is EBCDIC; no translation is chosen here. The line end stays 0D 0A even so.
    s.RunNoStart = 4711;
    run();
    EXPECT_EQ(output(), "\xC1\xC2\xF0\xF0\xF0\xF4\xF7\xF1\xF1\r\n");
}

TEST_F(DataPassTest, SuffixOnRecordsWithoutLineEnd)
{
    open("0123456789abcdefghij", 10, "NO");
    AppState& s = appState();
    s.InsOn = 1;
    s.InsMode = InsertMode::Suffix;
    s.InsText = {'X', 'Y'};
    run();
    EXPECT_EQ(output(), "0123456789XY\r\nabcdefghijXY\r\n");
}

TEST_F(DataPassTest, PrefixWithRunningNumbersFromOne)
{
    open("abcd\r\nefgh\r\n", 6, "YES");
    AppState& s = appState();
    s.InsOn = 1;
    s.InsMode = InsertMode::Prefix;
    s.InsText = {'P', '-'};
    s.RunNoOn = 1;
    s.RunNoStart = 1;
    run();
    // This fixes the order within a line: prefix, data without its line end, running number, CR
    // LF.
    EXPECT_EQ(output(), "P-abcd0000001\r\nP-efgh0000002\r\n");
}

TEST_F(DataPassTest, InsertedTextIsTranslatedWithTheWholeRecord)
{
    // EBCDIC records; the inserted text is already EBCDIC ("P-" and "XY").
    AppState& s = appState();
    s.RecType = CharacterSet::Ebcdic;
    s.TransName = Translation::EbcToAns;
    s.EbcToAnsTable = plusOne();
    s.InsOn = 1;
    s.InsMode = InsertMode::Prefix;
    s.InsText = {'\xD7', '\x60'};
    open("\xC1\xC2\xC3", 3, "NO");
    run();
    // The prefix D7 60 comes out as D8 61, so it is put in before the translation and goes through
    // the table together with the data.
    EXPECT_EQ(output(), "\xD8\x61\xC2\xC3\xC4\r\n");

    s.InsMode = InsertMode::Suffix;
    s.InsText = {'\xE7', '\xE8'};
    s.RecType = CharacterSet::Ebcdic;
    // The length is given because a zero byte would otherwise end the string after C1.
    open(std::string("\xC1\x00\xC3", 3), 3, "NO");
    s.OutFileName = "SUFFIXc.dat";
    run();
    // The zero byte became the EBCDIC blank 0x40 before the translation.
    EXPECT_EQ(output("SUFFIXc.dat"), "\xC2\x41\xC4\xE8\xE9\r\n");
}

// A stopped split file is dropped, and the next one takes its own records.
TEST_F(DataPassTest, SplitRunWithAStopInTheSecondFile)
{
    // Escape is seen at the fifth record: the second record of file 2.
    class EscapeAtFifth : public ScriptedDialogs {
    public:
        // The pass asks about Escape once for a record, so the poll number equals the record
        // number as long as no record is skipped.
        bool escapeDown() override { return ++polls == 5; }
        int polls = 0;
    };
    std::string records;
    for (char c = 'a'; c < 'a' + 10; ++c)
        records += std::string(2, c);
    open(records, 2, "NO");
    // A split name leaves out the second character and puts the file's number before the
    // extension, so its length stays the same: KNDEN01c.dat gives KDEN01c1.dat.
    appState().OutFileName = "KNDEN01c.dat";
    // SplitCount is the number of records in one file, not the number of files: ten records by
    // three give four files, the last with one record.
    appState().SplitCount = 3;
    {
        EscapeAtFifth escape;
        escape.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
        EXPECT_EQ(runUnfinished(), PassEnd::Stopped);
    }
    // File 2 covered dd, ee and ff. It is dropped with the record already written, and file 3
    // still begins at its own place, record 7 (gg), not at the record where the stop came. The run
    // goes on to file 4 but reports Stopped.
    EXPECT_EQ(output("KDEN01c1.dat"), "aa\r\nbb\r\ncc\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/KDEN01c2.dat"));
    EXPECT_EQ(output("KDEN01c3.dat"), "gg\r\nhh\r\nii\r\n");
    EXPECT_EQ(output("KDEN01c4.dat"), "jj\r\n");
    // The colour changes with each file, and the dropped file 2 counts too: Red is its colour, and
    // file 3 is Blue again.
    EXPECT_EQ(display.pens, (std::vector<PenColor>{PenColor::Blue, PenColor::Red, PenColor::Blue, PenColor::Red}));
    EXPECT_EQ(display.stops, 1);
}

TEST_F(DataPassTest, DeclinedSplitFileKeepsItsOldFileAndTheNextTakesTheRecordsAfterIt)
{
    dir.write("KDEN01c2.dat", "old");
    std::string records;
    for (char c = 'a'; c < 'a' + 10; ++c)
        records += std::string(1, c) + "\r\n";
    // Variable records have no places that can be calculated, so file 3 starts with g only if the
    // three lines of the declined file are passed over as well. Length 4 gives two columns before
    // the CR LF, hence the blank after each letter.
    openVariable(records, 4, 10);
    appState().OutFileName = "KNDEN01c.dat";
    appState().SplitCount = 3;
    // Of several files, the question names the one it asks about.
    dialogs.expectMessageDialog("Datei existent! Überschreiben?\n`KDEN01c2.dat´", MsgDlgType::Warning,
                                MsgResult::No);
    EXPECT_EQ(runUnfinished(), PassEnd::Declined);
    EXPECT_EQ(output("KDEN01c1.dat"), "a \r\nb \r\nc \r\n");
    EXPECT_EQ(output("KDEN01c2.dat"), "old");
    EXPECT_EQ(output("KDEN01c3.dat"), "g \r\nh \r\ni \r\n");
    EXPECT_EQ(output("KDEN01c4.dat"), "j \r\n");
}

TEST_F(DataPassTest, StopAnsweredNoGoesOnWithTheRecord)
{
    class EscapeAtSecond : public ScriptedDialogs {
    public:
        bool escapeDown() override { return ++polls == 2; }
        int polls = 0;
    };
    open("aabbcc", 2, "NO");
    appState().TransName = Translation::AnsToAsc;
    {
        EscapeAtSecond escape;
        escape.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::No);
        PrepareDataRunInWindow(display);
        escape.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
        RunDataPassInWindow(display, nullptr);
        // Three records give three polls: after the answer No, the second record is written
        // without being asked about again.
        EXPECT_EQ(escape.polls, 3);  // the question came before the second record
    }
    EXPECT_EQ(output(), "aa\r\nbb\r\ncc\r\n");
}

TEST_F(DataPassTest, CrossSectionWritesTheFirstAndEveryStepthRecord)
{
    std::string records;
    // Adding 1000 and cutting off the first digit gives three digits with leading zeros: 1 becomes
    // 1001 and then 001, and 1000 becomes 2000 and then 000. With CR LF each record has five
    // bytes.
    for (int i = 1; i <= 1000; ++i)
        records += std::to_string(1000 + i).substr(1) + "\r\n";
    open(records, 5, "YES");
    appState().AvOn = 1;
    // The step is 1000 / 3 = 333. The first record comes in addition to the three steps, so four
    // are written: 1, 333, 666 and 999.
    appState().AvCount = 3;
    run();
    EXPECT_EQ(output(), "001\r\n333\r\n666\r\n999\r\n");
}

TEST_F(DataPassTest, PartNumbersItsFirstRecordByItsPlace)
{
    open("aabbccdd", 2, "NO");
    AppState& s = appState();
    s.PartOn = 1;
    s.PartStart = 2;
    s.PartStop = 3;
    s.RunNoOn = 1;
    s.RunNoStart = 1;
    run();
    // The number follows the record's place in the whole file: the part begins with record 2, so
    // its first line carries 0000002 although the numbers start at 1.
    EXPECT_EQ(output(), "bb0000002\r\ncc0000003\r\n");
}

TEST_F(DataPassTest, FailedPartCheckWritesNothing)
{
    dir.write("KUNDENc.dat", "old");
    open("aabb", 2, "NO");
    // Four bytes by two give two records, so a stop at 3 lies behind the end. The overwrite
    // question comes before this check, and the old file has to survive although it was answered
    // with Yes.
    appState().PartStop = 3;
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    dialogs.expectMessageBox("Start_Satz OR Stop_Satz > SatzZahl!", "Part_Of_File");
    EXPECT_EQ(runUnfinished(), PassEnd::Failed);
    EXPECT_EQ(display.resets, 1);
    EXPECT_EQ(output(), "old");
}

TEST_F(DataPassTest, VariableRecordsBecomeFixedLength)
{
    // Two edge cases are in here: the empty third line becomes a line of seven blanks, and the
    // last record J counts although no line end follows it.
    openVariable("ABC\r\nDEFGHI\r\n\r\nJ", 9, 4);
    run();
    EXPECT_EQ(output(), "ABC    \r\nDEFGHI \r\n       \r\nJ      \r\n");
    EXPECT_EQ(appState().RecEnd, RecordEnd::Yes);
}

TEST_F(DataPassTest, VariableFieldsFitTheWidthList)
{
    openVariable("ab;cde;f\r\nx;y;z\r\n", 11, 2);
    appState().FieldDelim = ";";
    // With a width list the line has recLen columns before its CR LF, here 11. The first two
    // fields take 3 and 4 of them, which leaves 4 for the last one although its width says 5.
    const std::vector<std::string> widths{"3", "4", "5"};
    run(&widths);
    EXPECT_EQ(output(), "ab cde f   \r\nx  y   z   \r\n");
}

// A run that ends with an error message replaces no file: the older one stays.
TEST_F(DataPassTest, FieldLongerThanItsWidthKeepsTheOlderOutput)
{
    dir.write("KUNDENc.dat", "old");
    openVariable("ab;c\r\nabcd;e\r\nx;y\r\n", 9, 3);
    appState().FieldDelim = ";";
    appState().HexLogOn = 1;
    // The first record fits, the second has abcd in a field of width 3. The error therefore comes
    // after output has begun, which is the case where a half-written file could be left behind or
    // the old one lost.
    const std::vector<std::string> widths{"3", "4"};
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    dialogs.expectMessageBox("Feld 1 länger als spezifiziert!", "ERROR");
    EXPECT_EQ(runUnfinished(&widths), PassEnd::Failed);
    EXPECT_EQ(output(), "old");
    EXPECT_EQ(otherFiles(), std::vector<std::string>{"KUNDENc.dat"});
    EXPECT_EQ(display.log.size(), 35u);  // no date line for a file that did not end
}

TEST_F(DataPassTest, WidthLineThatIsNotANumberStopsBeforeAnyFileIsWritten)
{
    openVariable("ab;c\r\n", 7, 1);
    appState().FieldDelim = ";";
    const std::vector<std::string> widths{"3", "vier"};
    PrepareDataRunInWindow(display);
    // A bad width reaches the caller as an exception instead of a message box, so neither run()
    // nor runUnfinished() can be used here.
    EXPECT_THROW(RunDataPassInWindow(display, &widths), platform::ConvertError);
    EXPECT_TRUE(otherFiles().empty());
}

TEST_F(DataPassTest, ControlCodesGoToTheHexLog)
{
    open("a\tb\r\n\x01xyz\r\n", 5, "YES");
    appState().HexLogOn = 1;
    appState().RunNoStart = 1;
    run();
    // Three lines stand before the row of code 0, so code c has its row at c + 3. With 32 control
    // codes that makes the 35 lines of a log without a date line. The text in brackets starts at
    // the control byte itself.
    EXPECT_EQ(display.log[0x09 + 3], "        09  :  1      :      2 : [\tb]");
    EXPECT_EQ(display.log[0x01 + 3], "        01  :  1      :      3 : [\x01xy]");
    EXPECT_EQ(display.ctrlText, "      2:      3");
    EXPECT_EQ(display.log.size(), 36u);  // and the date line
}

// Between two looks at the clock the pass takes fixed records many at a time;
// what it writes and logs must be what the record-by-record way gives, which a
// part from the first to the last record takes.
TEST_F(DataPassTest, ManyRecordsAtATimeGiveWhatOneByOneGives)
{
    constexpr int recLen = 13;
    constexpr int records = 3001;
    const CodeTable table = plusOne();
    // A zero byte counts as a blank before the table is applied, so 0x00 comes out as 0x21, just
    // like a real blank.
    auto translated = [&](char c) { return static_cast<char>(table[static_cast<unsigned char>(c == 0 ? ' ' : c)]); };
    for (const char* recEnd : {"NO", "YES"}) {
        SCOPED_TRACE(recEnd);
        const bool ownLineEnd = std::string(recEnd) == "YES";
        std::string bytes;
        // About one byte in 97 is a control code from 0x00 to 0x1F; the others run from 0x21 to
        // 0xE8. Both the log and the zero byte rule therefore have work to do, spread over
        // changing columns.
        for (int i = 0; i < recLen * records; ++i)
            bytes += static_cast<char>((i * 37 + i / 101) % 97 == 0 ? (i % 32) : 0x21 + (i * 7) % 200);
        // The loop steps over the record that follows each r with r % 7 == 3, so records 4, 11, 18
        // and so on, counted from 0, keep their generated bytes where the others have CR LF.
        if (ownLineEnd) {
            // Most records end in CR LF, every seventh in other bytes.
            for (int r = 0; r < records; r += 1 + (r % 7 == 3 ? 1 : 0))
                bytes.replace(static_cast<std::size_t>(r * recLen + recLen - 2), 2, "\r\n");
        }
        // 3001 records of 13 bytes are 39013 bytes; less 5 they are 39008, which leaves 8 bytes
        // for the last record. That is the 8 in the end message.
        bytes.resize(bytes.size() - 5);  // a last record cut short
        std::string expected;
        for (std::size_t start = 0; start < bytes.size(); start += recLen) {
            const std::string record = bytes.substr(start, recLen);
            std::string out;
            for (std::size_t k = 0; k < record.size(); ++k) {
                // Each of the last two bytes is judged alone: a CR or LF there stays as it is, any
                // other byte is translated like data. In the cut record the rule does not apply,
                // since its last bytes are not at the place of a line end.
                const bool lineEndByte = ownLineEnd && record.size() == recLen && k >= recLen - 2 &&
                                         (record[k] == '\r' || record[k] == '\n');
                out += lineEndByte ? record[k] : translated(record[k]);
            }
            // The last record, cut short, is written as it is with a CR LF.
            expected += ownLineEnd && record.size() == recLen ? out : out + "\r\n";
        }
        struct Run {
            std::string output;
            std::vector<std::string> log;
            std::string counter;
        };
        auto convert = [&](bool wholeFile) {
            // The count is passed because 39008 / 13 would give 3000 and miss the cut record.
            open(bytes, recLen, recEnd, records);
            AppState& s = appState();
            s.TransName = Translation::Customer;
            s.CustomerTable = table;
            s.HexLogOn = 1;
            s.RunNoStart = 1;
            s.PartOn = wholeFile ? 0 : 1;
            if (!wholeFile) {
                s.PartStart = 1;
                s.PartStop = records;
            }
            // A fresh display, so that log and counter hold this run alone and can be compared
            // between the two ways.
            display = RecordingDisplay();
            display.interval = std::chrono::milliseconds(1000);
            // Only the very first conversion finds no output file; the later ones meet the file of
            // the run before and are asked.
            if (std::filesystem::exists(std::filesystem::path(dir.path()) / "KUNDENc.dat"))
                dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
            PrepareDataRunInWindow(display);
            dialogs.expectMessageDialog("DATDATEI FERTIG!\nLetzter Satz kürzer als die Satzlänge: 8 Bytes!",
                                        MsgDlgType::Information);
            RunDataPassInWindow(display, nullptr);
            // The date line depends on when the run took place, so it must not enter the
            // comparison of the two logs.
            display.log.pop_back();  // the date line
            return Run{output(), display.log, display.counter};
        };
        const Run whole = convert(true);
        const Run part = convert(false);
        EXPECT_EQ(whole.output, expected);
        EXPECT_EQ(whole.output, part.output);
        EXPECT_EQ(whole.log, part.log);
        EXPECT_EQ(whole.counter, part.counter);
        // Guards the comparison above: two logs without a single entry would be equal as well.
        EXPECT_NE(whole.log[0x05 + 3], "");
    }
}

TEST_F(DataPassTest, DeclinedOverwriteLeavesTheOldFile)
{
    dir.write("KUNDENc.dat", "old\r\nfile");
    open("abcdef", 3, "NO");
    appState().TransName = Translation::AnsToAsc;
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::No);
    EXPECT_EQ(runUnfinished(), PassEnd::Declined);
    EXPECT_EQ(output(), "old\r\nfile");
    EXPECT_EQ(otherFiles(), std::vector<std::string>{"KUNDENc.dat"});
}

TEST_F(DataPassTest, OutputNamedLikeTheInputIsRefused)
{
    const std::string input = "abcdef";
    open(input, 3, "NO");
    appState().TransName = Translation::AnsToAsc;
    // The name is spelled differently from the input's but leads to the same file, so comparing
    // the two texts would not notice it. No overwrite question is expected although the file
    // exists: the refusal comes first.
    appState().OutFileName = "./KUNDEN.DAT";
    dialogs.expectMessageBox("Ausgabedatei = Eingabedatei `./KUNDEN.DAT´! Nichts geschrieben.", "ERROR");
    PrepareDataRunInWindow(display);
    RunDataPassInWindow(display, nullptr);
    EXPECT_EQ(dir.read("KUNDEN.DAT"), input);
    EXPECT_EQ(display.stops, 1);
}

TEST_F(DataPassTest, OutputDirectoryGoneIsReported)
{
    open("abcdef", 3, "NO");
    appState().TransName = Translation::AnsToAsc;
    appState().OutFileName = "gone/KUNDENc.dat";
    dialogs.expectMessageBox("Schreiben von `gone/KUNDENc.dat´ gescheitert: Datei oder Verzeichnis nicht "
                             "gefunden! Konvertierung abgebrochen.",
                             "ERROR");
    PrepareDataRunInWindow(display);
    RunDataPassInWindow(display, nullptr);
    EXPECT_EQ(dir.read("KUNDEN.DAT"), "abcdef");
    EXPECT_EQ(display.stops, 1);
}

// A directory nobody may write into: without write permission, or, for root,
// who may write anywhere, marked immutable. False when neither can be had.
bool lockDirectory(const std::string& path, bool lock)
{
    // Permission bits hold back an ordinary user but not root, so root needs the immutable flag
    // instead.
    if (::geteuid() != 0) {
        using std::filesystem::perms;
        std::filesystem::permissions(path, lock ? perms::owner_read | perms::owner_exec : perms::owner_all);
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first so that one bit changes and the directory's others stay. If reading
    // fails, for instance on a file system without such flags, the && below keeps the zero value
    // from being written, and the result is false.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

TEST_F(DataPassTest, OutputDirectoryWithoutWritePermissionIsReported)
{
    const std::string locked = dir.file("locked");
    std::filesystem::create_directory(locked);
    if (!lockDirectory(locked, true))
        GTEST_SKIP() << "no way to lock a directory here";
    open("abcdef", 3, "NO");
    appState().TransName = Translation::AnsToAsc;
    appState().OutFileName = "locked/KUNDENc.dat";
    dialogs.expectMessageBox("", "ERROR");
    PrepareDataRunInWindow(display);
    RunDataPassInWindow(display, nullptr);
    // Unlocked before the checks, since a directory left locked could not be cleared away after
    // the test.
    lockDirectory(locked, false);
    // The cause in the middle of the message differs between a missing permission and the
    // immutable flag, so only the beginning and the end of the text are compared.
    EXPECT_EQ(dialogs.lastText.rfind("Schreiben von `locked/KUNDENc.dat´ gescheitert: ", 0), 0u) << dialogs.lastText;
    EXPECT_NE(dialogs.lastText.find("! Konvertierung abgebrochen."), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    EXPECT_EQ(display.stops, 1);
}

TEST_F(DataPassTest, FullDiskKeepsTheOldFile)
{
    dir.write("KUNDENc.dat", "old");
    // 2000 records of 100 bytes grow by a CR LF each to 204000 bytes, so the limit of 100000 is
    // hit in the middle of the pass. The input itself is larger than the limit and has to be
    // written before that is set.
    std::string records(200000, 'x');
    open(records, 100, "NO");
    appState().TransName = Translation::AnsToAsc;
    dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
    dialogs.expectMessageBox("Schreiben von `KUNDENc.dat´ gescheitert: Datei zu groß! Konvertierung abgebrochen.",
                             "ERROR");
    // Files may not grow beyond 100000 bytes while the pass runs.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays, otherwise an ordinary user could not
    // raise it again afterwards.
    rlimit small = old;
    small.rlim_cur = 100000;
    // By default SIGXFSZ ends the process when a file passes the limit. Ignored, it lets the write
    // fail with EFBIG, which the pass can report as an error.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    PrepareDataRunInWindow(display);
    RunDataPassInWindow(display, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(output(), "old");
    EXPECT_EQ(otherFiles(), std::vector<std::string>{"KUNDENc.dat"});
    EXPECT_EQ(dir.read("KUNDEN.DAT"), records);
}

// A structure scan makes RecLen the fitted width; the records are still read
// whole, through the window measured when the file was opened.
TEST_F(DataPassTest, FittedRecordsAreReadWholeAfterAStructureScan)
{
    std::string records;
    for (int k = 0; k < 3; ++k)
        records += "AB;CD;EF\r\n";
    openVariable(records, 9, 3);
    AppState& s = appState();
    // AB;CD;EF with its CR LF takes 10 bytes, one more than the fitted width of 9. Reading by
    // RecLen would leave the LF behind for the next record.
    s.ReadWindow = 10;
    s.FieldDelim = ";";
    const std::vector<std::string> widths{"3", "3", "3"};
    run(&widths);
    EXPECT_EQ(output(), "AB CD EF \r\nAB CD EF \r\nAB CD EF \r\n");
}

TEST_F(DataPassTest, HeaderWithTheLongestValuesKeepsEveryRecord)
{
    std::string records = "NAME;CITY;ZIP\r\n";
    for (int k = 1; k < 60; ++k)
        records += "x;y;z\r\n";
    openVariable(records, 13, 60);
    AppState& s = appState();
    // The header is the longest line, 13 characters and CR LF. The fitted width 4 + 5 + 4 is also
    // 13, so here too RecLen alone would be too short for reading.
    s.ReadWindow = 15;
    s.FieldDelim = ";";
    const std::vector<std::string> widths{"4", "5", "4"};
    run(&widths);
    // Each field takes its width's columns: NAME fills its four.
    std::string expected = "NAMECITY ZIP \r\n";
    for (int k = 1; k < 60; ++k)
        expected += "x   y    z   \r\n";
    EXPECT_EQ(output(), expected);
}

// A field that fills its width exactly leaves no delimiter behind.
TEST_F(DataPassTest, FittedFieldsLoseTheirDelimiter)
{
    openVariable("abc;\r\nx;y\r\n", 8, 2);
    appState().ReadWindow = 6;
    appState().FieldDelim = ";";
    // The widths add up to 7 while the line has RecLen = 8 columns, so one more blank follows the
    // last field.
    const std::vector<std::string> widths{"3", "4"};
    run(&widths);
    EXPECT_EQ(output(), "abc     \r\nx  y    \r\n");
}

// Every record of variable records made fixed has one length, measured or not.
TEST_F(DataPassTest, MadeFixedRecordsAllHaveOneLength)
{
    struct Case {
        int recLen;
        int readWindow;
        int fixedWidth;
    };
    // The longest line, CDEF, takes 5 bytes with its LF but 6 once it is written with CR LF. The
    // cases give that width as 6, leave it at 0, and leave the read window at 0 too; the lines
    // must come out with four columns in all three.
    for (const Case c : {Case{5, 5, 6}, Case{5, 5, 0}, Case{5, 0, 0}}) {
        openVariable("AB\nCDEF\nGH\n", c.recLen, 3);
        AppState& s = appState();
        s.ReadWindow = c.readWindow;
        s.FixedWidth = c.fixedWidth;
        s.MakeFix = 1;
        run();
        EXPECT_EQ(output(), "AB  \r\nCDEF\r\nGH  \r\n") << c.recLen << " " << c.readWindow << " " << c.fixedWidth;

        openVariable("AB\nCDEF\nGH\n", c.recLen, 3);
        s.ReadWindow = c.readWindow;
        s.FixedWidth = c.fixedWidth;
        s.InsOn = 1;
        s.InsMode = InsertMode::Suffix;
        s.InsText = {'#'};
        s.OutFileName = "SUFc.dat";
        run();
        EXPECT_EQ(output("SUFc.dat"), "AB  #\r\nCDEF#\r\nGH  #\r\n");
        // The state outlasts the round, so the suffix is switched off and both outputs are
        // removed; the next round would otherwise write it into the plain run and meet the
        // overwrite question.
        s.InsOn = 0;
        s.InsMode = InsertMode::None;
        s.InsText = {};
        s.OutFileName = "KUNDENc.dat";
        std::filesystem::remove(dir.path() + "/KUNDENc.dat");
        std::filesystem::remove(dir.path() + "/SUFc.dat");
    }
}

// The hex log gets a date line for each output file whose loop ran to its end.
TEST_F(DataPassTest, DateLineOnlyAfterACompleteLoop)
{
    class EscapeAt : public ScriptedDialogs {
    public:
        explicit EscapeAt(int poll) : m_poll(poll) {}
        // The count is raised before it is compared, so the first poll is 1 and a value of 0 never
        // matches.
        bool escapeDown() override { return ++polls == m_poll; }
        int polls = 0;

    private:
        int m_poll;
    };
    struct Case {
        const char* what;
        int avCount;
        int split;
        int escapeAt;  // poll at which Escape is down (0: never)
        std::size_t dateLines;
    };
    // The cross-section takes its fourth and last step, 10 / 4 = 2 records wide, at record 8 and
    // so ends before the file does. In the split run, poll 6 is the second record of file 2; files
    // 1 and 3 run to their end and give the two date lines.
    for (const Case c : {Case{"whole file", 0, 0, 0, 1}, Case{"cross-section ended early", 4, 0, 0, 0},
                         Case{"stopped", 0, 0, 3, 0}, Case{"split, second file stopped", 0, 4, 6, 2}}) {
        std::string records;
        for (char ch = 'a'; ch < 'a' + 10; ++ch)
            records += std::string(2, ch);
        open(records, 2, "NO");
        display = RecordingDisplay{};
        AppState& s = appState();
        s.HexLogOn = 1;
        s.AvOn = c.avCount > 0 ? 1 : 0;
        s.AvCount = c.avCount;
        s.SplitCount = c.split;
        const bool finished = c.escapeAt == 0;
        {
            EscapeAt escape(c.escapeAt);
            if (!finished)
                escape.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
            PrepareDataRunInWindow(display);
            if (finished)
                escape.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
            RunDataPassInWindow(display, nullptr);
        }
        EXPECT_EQ(display.log.size(), 35u + c.dateLines) << c.what;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename() != "KUNDEN.DAT")
                std::filesystem::remove(entry.path());
    }
}

// A fixed file whose first line is empty has records of one byte, its LF.
TEST_F(DataPassTest, OneByteRecordsWithLineEndAreWrittenAsTheyAre)
{
    // The record is shorter than a CR LF, so taking two bytes off for the line end would give a
    // negative data length. The single LF passes as it is and gets no CR.
    open("\n\n\n", 1, "YES");
    appState().TransName = Translation::AnsToAsc;
    run();
    EXPECT_EQ(output(), "\n\n\n");

    appState().OutFileName = "NUMc.dat";
    open("\n\n", 1, "YES");
    appState().OutFileName = "NUMc.dat";
    appState().RunNoOn = 1;
    appState().RunNoStart = 1;
    run();
    // With a running number the LF is replaced like any line end, which leaves the number alone on
    // its line.
    EXPECT_EQ(output("NUMc.dat"), "0000001\r\n0000002\r\n");
}

TEST_F(DataPassTest, RunningNumberPastTheLargest32BitNumber)
{
    open("aabb", 2, "NO");
    appState().RunNoOn = 1;
    // The second number, 2147483648, no longer fits into 32 signed bits and must not turn
    // negative. Of the ten digits the first seven are written, so both lines show 2147483.
    appState().RunNoStart = 2147483647;
    run();
    EXPECT_EQ(output(), "aa2147483\r\nbb2147483\r\n");
}

TEST_F(DataPassTest, StoppedRunKeepsTheOlderOutput)
{
    class EscapeAtSecond : public ScriptedDialogs {
    public:
        bool escapeDown() override { return ++polls == 2; }
        int polls = 0;
    };
    dir.write("KUNDENc.dat", "old");
    open("aabbcc", 2, "NO");
    appState().TransName = Translation::AnsToAsc;
    {
        EscapeAtSecond escape;
        escape.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
        escape.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
        // The stop comes after the first record was converted and after the overwrite was allowed,
        // yet the older file has to remain.
        EXPECT_EQ(runUnfinished(), PassEnd::Stopped);
    }
    EXPECT_EQ(output(), "old");
    EXPECT_EQ(otherFiles(), std::vector<std::string>{"KUNDENc.dat"});
}

// The pass needs nothing but its settings, its input and a display: a front
// without windows fills them itself.
TEST_F(DataPassTest, SettingsAloneDriveThePass)
{
    dir.write("IN.DAT", std::string("a\0bc\r\nd\0ef\r\n", 12));
    // Start values in the state make sure that nothing left there could supply a setting missing
    // below.
    resetToStartValues(appState());
    ConversionSettings settings;
    settings.inputName = dir.path() + "/IN.DAT";
    settings.recForm = RecordForm::Fix;
    settings.recEnd = RecordEnd::Yes;
    settings.recLen = 6;
    settings.recCount = 2;
    settings.transName = Translation::Customer;
    settings.table = plusOne();
    // The ranges count bytes from 1 and include both ends: 2 to 3 covers the zero byte and b,
    // while a and c around them are translated. The second range begins at the LF and reaches far
    // beyond the six-byte record, which has to be accepted.
    settings.keepRanges = {{2, 3}, {6, 40}};
    settings.outFileName = dir.path() + "/OUT.DAT";
    platform::ByteFile input;
    input.open(settings.inputName);
    dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
    const PassResult result = RunOnDisplay(settings, input, display);
    EXPECT_EQ(result.end, PassEnd::Finished);
    // Bytes 2 and 3 pass as read, zero byte and all; the line end is kept anyway.
    EXPECT_EQ(dir.read("OUT.DAT"), std::string("b\0bd\r\ne\0eg\r\n", 12));
    EXPECT_EQ(result.run.recCount, 2);
}

TEST_F(DataPassTest, KeptBytesOfVariableRecordsFollowTheirField)
{
    openVariable(std::string("a;b\0c\r\nxy;z\r\n", 13), 7, 2);
    appState().ReadWindow = 7;
    appState().FieldDelim = ";";
    appState().TransName = Translation::Customer;
    appState().CustomerTable = plusOne();
    // The settings are a copy of the state that can be changed on their own: widths, line length
    // and kept ranges are set here without touching the state.
    ConversionSettings settings = SettingsFromState(appState(), nullptr);
    settings.fieldWidths = {3, 5};
    settings.recLen = 8;
    settings.keepRanges = {{3, 4}};
    dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
    const PassResult result = RunOnDisplay(settings, appState().DataFile, display);
    EXPECT_EQ(result.end, PassEnd::Finished);
    // a;b<0>c: field 2 starts at column 4; b and the zero byte stay as read.
    // In xy;z the kept bytes are the delimiter, which fitting removes, and z.
    EXPECT_EQ(output(), std::string("b!!b\0d!!\r\nyz!z!!!!\r\n", 20));
}

// Split names count characters: the ü is left out whole, never cut in two.
TEST_F(DataPassTest, SplitFileNamesKeepWholeCharacters)
{
    open("aabbcc", 2, "NO");
    appState().OutFileName = "Müllerc.dat";
    appState().SplitCount = 2;
    run();
    EXPECT_EQ(output("Mllerc1.dat"), "aa\r\nbb\r\n");
    EXPECT_EQ(output("Mllerc2.dat"), "cc\r\n");
    EXPECT_EQ(otherFiles().size(), 2u);
}

} // namespace

namespace {

// A fixed file opened after a variable one whose options are still on:
// make-fixed, the field delimiter ';', the structure found and its widths.
class FixedAfterVariableTest : public DataFileTest {
protected:
    // Leaves the state as it is after work on a variable file. The widths count from index 1 and
    // are the longest fields of the two lines: abcd, abc and abcde give 4, 3 and 5.
    void openVariableAndScanItsStructure()
    {
        AppState& s = appState();
        s.RecForm = RecordForm::Variable;
        s.RecEnd = RecordEnd::Yes;
        choose("VAR.DAT", "abcd;abc;abcde\r\nab;a;abc\r\n");
        ScanDataFile();
        s.MakeFix = 1;
        s.FieldDelim = ";";
        s.FieldDelimOn = 1;
        s.StructOpen = 1;
        s.FieldWidths[1] = 4;
        s.FieldWidths[2] = 3;
        s.FieldWidths[3] = 5;
        s.MaxFieldCount = 3;
    }
    // The file-type dialog's FIX, the open of the file and a whole run.
    std::string convertFixed(const std::string& name, const std::string& bytes, RecordEnd recEnd)
    {
        // Form and line end are set before the scan, which works by them. For a file without line
        // ends the scan asks for the record length, so the caller has to script those two dialogs
        // before calling this.
        AppState& s = appState();
        s.RecForm = RecordForm::Fix;
        s.RecEnd = recEnd;
        choose(name, bytes);
        ScanDataFile();
        PrepareDataRunInWindow(display);
        dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
        // The width list is passed on purpose although the file is fixed: the pass has to leave it
        // unused.
        RunDataPassInWindow(display, &widths);
        dialogs.verify();
        EXPECT_EQ(dir.read(name), bytes) << "the input is never changed";
        return dir.read(s.OutFileName.str());
    }

    // The structure scan dialog's width list outlives the conversion.
    const std::vector<std::string> widths{"4", "3", "5"};
    RecordingDisplay display;
};

TEST_F(FixedAfterVariableTest, FixedRecordsWithLineEndAreWrittenAsTheyAre)
{
    openVariableAndScanItsStructure();
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += "ABCDEFG\r\n";
    EXPECT_EQ(convertFixed("five.dat", five, RecordEnd::Yes), five);
    EXPECT_EQ(appState().RecLen, 9);
    EXPECT_EQ(appState().RecCount, 5);
}

TEST_F(FixedAfterVariableTest, FixedRecordsWithoutLineEndBecomeLinesAsTheyAre)
{
    openVariableAndScanItsStructure();
    // The left-over record delimiter also occurs in the data. The 18 bytes must still be cut by
    // length into three records of six, with every semicolon kept.
    appState().RecDelim = ";";
    dialogs.expectMessageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR")
        .expectInputBox("InputBox", "Satz_Länge:", "6");
    EXPECT_EQ(convertFixed("raw.dat", "ab;cdeABCDE;xyz;uv", RecordEnd::No), "ab;cde\r\nABCDE;\r\nxyz;uv\r\n");
    EXPECT_EQ(appState().RecLen, 6);
}

// However the options of the variable file before were left, a fixed file's
// records come out unchanged: with their own line end as they are, without
// one each followed by CR LF.
TEST_F(FixedAfterVariableTest, StaleVariableOptionsNeverChangeFixedRecords)
{
    constexpr unsigned seed = 20261224;
    // The generator gives the same numbers on every platform, and the remainders taken below do
    // too, unlike the library's distributions. A failing round can therefore be repeated from the
    // seed.
    std::mt19937 random(seed);
    // Delimiters and blanks are in the filler because the old options could act on them. CR and LF
    // are not, so a file without line ends really has none for the scan to find.
    const std::string filler = "abcxyz;, ";
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
        openVariableAndScanItsStructure();
        AppState& s = appState();
        s.MakeFix = static_cast<std::int16_t>(random() % 2);
        s.FieldDelimOn = static_cast<std::int16_t>(random() % 3);
        // The value 2 goes with a line feed as delimiter; otherwise it is a semicolon or empty,
        // whether the switch is on or off.
        s.FieldDelim = s.FieldDelimOn == 2 ? "\n" : (random() % 2 ? ";" : "");
        s.StructOpen = static_cast<std::int16_t>(random() % 2);
        s.RecDelim = random() % 2 ? ";" : "\n";
        const bool lineEnds = random() % 2 == 0;
        const std::size_t length = 1 + random() % 12;
        const std::size_t count = 1 + random() % 8;
        std::string bytes;
        std::string expected;
        for (std::size_t r = 0; r < count; ++r) {
            std::string record;
            for (std::size_t k = 0; k < length; ++k)
                record.push_back(filler[random() % filler.size()]);
            if (lineEnds)
                record += "\r\n";
            bytes += record;
            expected += lineEnds ? record : record + "\r\n";
        }
        if (!lineEnds)
            dialogs.expectMessageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR")
                .expectInputBox("InputBox", "Satz_Länge:", std::to_string(length));
        // A new name in each round gives a new output file, so no overwrite question comes up.
        const std::string name = "fix" + std::to_string(round) + ".dat";
        EXPECT_EQ(convertFixed(name, bytes, lineEnds ? RecordEnd::Yes : RecordEnd::No), expected)
            << "make-fixed " << s.MakeFix << " field delimiter on " << s.FieldDelimOn << " length " << length;
        EXPECT_EQ(s.RecCount, static_cast<std::int32_t>(count));
    }
}

} // namespace
