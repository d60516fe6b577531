// The field-structure scan on real files: the widths it measures (with the
// carry-over of the length counter), the structure file and "Error.log"
// byte for byte, the delimiters afterwards, and input that must not harm.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bytesearch.h"
#include "input/scandatafile.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "structure/fieldstructure.h"
#include "structure/structurefromstate.h"
#include "support/datafiletest.h"
#include "support/tokens.h"

namespace {

// Records what the scan shows, as the dialog would.
class RecordingDisplay : public StructureScanDisplay {
public:
    // The lines are kept in the order they arrive, so a test sees each new maximum and not just
    // the last: records of 3, 3 and 4 fields leave two entries, "       3" and "       4".
    void ShowMaxFieldCount(std::string_view line) override { maximum.emplace_back(line); }
    // Each call overwrites the one before, so after a scan this holds the number shown last, in
    // the padded form RecordNoText gives it.
    void ShowRecordNo(std::int32_t recordNo) override { record = RecordNoText(recordNo); }
    void AddStatusLine(std::string_view line) override { status.emplace_back(line); }
    void AddWidthLine(std::string_view line) override { widths.emplace_back(line); }
    // Counted rather than flagged, so a test can tell exactly one stop from none or several; paths
    // that scan nothing must stop the timer too.
    void StopTimer() override { ++stops; }

    std::vector<std::string> maximum;
    std::string record;
    std::vector<std::string> status;
    std::vector<std::string> widths;
    int stops = 0;
};

const std::string Written = "Struktur (*.std) geschrieben!";
// The line above the field lines has 64 plus signs and those below have 63. The structure file is
// compared byte for byte, so the two must stay apart.
const std::string Plus64 = "   " + std::string(64, '+');
const std::string Plus63 = "   " + std::string(63, '+');
const std::string Dashes66(66, '-');
// Umlauts in the written files are single bytes, here \xE4, so they are spelled as escapes and do
// not depend on the encoding of this source.
const std::string Filler = "   wenn Text_Begr. existieren startet jedes Feld mit FILLER L\xE4nge=1!";
const std::string Banner1 = "            Zandor v1.5d  -  Feldstruktur einer Datei             ";
const std::string Banner2 = "             Felder, Positionen und Breiten in Bytes              ";

// Every line gets its CR LF, the last one too, and an empty list gives an empty string. A file
// lacking the final line end therefore compares unequal.
std::string crlfLines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\r\n";
    return all;
}

// Shared by all scan tests. The steps are open, then set the delimiters, then scan; appState()
// carries settings in and results out, while display and dialogs record what the user would see
// and hear. A test that scans more than once must clear ScanDone in between, or the next scan
// merely reports the structure file again.
class FieldStructureTest : public DataFileTest {
protected:
    // Opens bytes as the variable file KUNDEN.DAT with ";" between fields and
    // runs the scan on it.
    void scan(const std::string& bytes, const std::string& fieldDelim = ";")
    {
        open(bytes);
        appState().FieldDelim = fieldDelim;
        EXPECT_TRUE(ScanFieldStructure(display));
    }
    // Takes the bytes through choosing the file and counting its records, without the structure
    // scan. Tests that need other tables, delimiters or limits call this, change appState() and
    // then start the scan themselves.
    void open(const std::string& bytes)
    {
        appState().RecForm = RecordForm::Variable;
        choose("KUNDEN.DAT", bytes);
        ScanDataFile();
        // Beeps from opening the file are dropped, so that later checks on dialogs.beeps see those
        // of the structure scan alone.
        dialogs.beeps.clear();
    }
    // Fields are numbered from 1, so entry 0 of FieldWidths is left out and the result has exactly
    // MaxFieldCount entries; it is empty when no field was found.
    [[nodiscard]] static std::vector<int> widths()
    {
        const AppState& s = appState();
        std::vector<int> result;
        for (int n = 1; n <= s.MaxFieldCount; ++n)
            result.push_back(s.FieldWidths[static_cast<std::size_t>(n)]);
        return result;
    }
    [[nodiscard]] std::string dataName() const { return dir.file("KUNDEN.DAT"); }

    RecordingDisplay display;
};

// The counter is reset at a delimiter and then stepped past that same byte, so the next field
// starts at 1. For "AB;CD;EF\r\n" the widths are 2, 3 and 3, and the CR leaves the counter at 1.
// The second record therefore reaches its first ";" with 1 + 2 = 3, which raises field 1 to 3.
// With LF alone the F itself ends the record, before it is counted, so field 3 stays at 2.
TEST_F(FieldStructureTest, WidthsCarryTheLengthCounterFromRecordToRecord)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> widths;
    };
    const std::string abc = "AB;CD;EF";
    // "\n\n\n" and "" differ on purpose: empty records still count as one field of width 0, while
    // a file without bytes has no fields. In ";;;\r\n" the first field meets its delimiter at 0
    // and each later one at 1, from the delimiter before it.
    const Case cases[] = {
        {"two records with CR LF", abc + "\r\n" + abc + "\r\n", {3, 3, 3}},
        {"one record with CR LF", abc + "\r\n", {2, 3, 3}},
        {"two records with LF", abc + "\n" + abc + "\n", {3, 3, 2}},
        {"field delimiter before LF starts no field", "AB;\n", {2}},
        {"the CR ends a second field", "AB;\r\n", {2, 1}},
        {"a first byte that is the record delimiter is skipped", "\nAB;CD\r\n", {2, 3}},
        {"empty records measure nothing", "\n\n\n", {0}},
        {"only field delimiters", ";;;\r\n", {0, 1, 1, 1}},
        {"a last record without delimiter ends at the end of the file", abc + "\r\n" + abc, {3, 3, 3}},
        {"an empty file has no fields", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan(c.bytes);
        EXPECT_EQ(widths(), c.widths);
        // The record length must equal the sum of the widest fields, not the longest record: {3,
        // 3, 3} gives 9 although "AB;CD;EF" has 8 characters.
        int sum = 0;
        std::vector<std::string> lines;
        for (int w : c.widths) {
            sum += w;
            lines.push_back(std::to_string(w));
        }
        EXPECT_EQ(appState().RecLen, sum);
        EXPECT_EQ(display.widths, lines);
        EXPECT_EQ(display.status, std::vector<std::string>{Written});
        EXPECT_EQ(appState().ScanDone, 1);
        // A finished scan leaves 1 here, which would turn the next case into a mere report. The
        // display is replaced as well, since its lists only grow.
        appState().ScanDone = 0;
        display = RecordingDisplay{};
    }
}

// Checks the whole file, with and without the two lines that a text delimiter adds, and then the
// state left behind: the data file is back at position 0 and record 1, ready to be read again.
TEST_F(FieldStructureTest, StructureFileIsWrittenLineByLine)
{
    for (const bool textDelimiter : {true, false}) {
        SCOPED_TRACE(textDelimiter);
        appState().TextDelim = textDelimiter ? " " : "";  // a blank counts as a text delimiter here
        scan("AB;CD;EF\r\nAB;CD;EF\r\n");
        // Each field line gives first and last position and the width; widths of 3, 3 and 3 give
        // 1-3, 4-6 and 7-9. The size is 2 * 10 = 20 bytes, line ends included. The literal is
        // split after \xDF because the "e" that follows is a hex digit and would be read as part
        // of the escape.
        std::vector<std::string> lines{
            "   Dateiname        :  " + dataName(),
            "   Satzanzahl       :  2",
            "   Dateigr\xF6\xDF" "e       :  20",
            "   Satzl\xE4nge        :  9",
            Plus64,
            "   Feld  #  1  :     1 -    3  ;  3",
            "   Feld  #  2  :     4 -    6  ;  3",
            "   Feld  #  3  :     7 -    9  ;  3",
            Plus63,
        };
        if (textDelimiter) {
            lines.push_back(Filler);
            lines.push_back(Plus63);
        }
        for (const std::string& line : {std::string(" "), Dashes66, Banner1, Banner2, Dashes66})
            lines.push_back(line);
        EXPECT_EQ(dir.read("KUNDEN.std"), crlfLines(lines));
        EXPECT_EQ(appState().MaxFieldCount, 3);
        EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Exclamation});
        EXPECT_EQ(display.maximum, std::vector<std::string>{"       3"});
        EXPECT_EQ(display.record, "      2");
        EXPECT_FALSE(platform::fileExists("Error.log")) << "the error log is off";
        EXPECT_EQ(appState().FilePos, 0);
        EXPECT_EQ(appState().DataFile.position(), 0);
        EXPECT_EQ(appState().RecNo, 1);
        appState().ScanDone = 0;
        display = RecordingDisplay{};
    }
}

// Both files are written even when there is nothing to measure: header and trailer stay complete,
// with zeros, and only the field lines are missing.
TEST_F(FieldStructureTest, EmptyFileGivesNoFieldLinesAndNoFields)
{
    appState().ErrLogOn = 1;
    scan("");
    EXPECT_EQ(appState().MaxFieldCount, 0);
    EXPECT_EQ(appState().RecLen, 0);
    EXPECT_TRUE(display.widths.empty());
    std::vector<std::string> lines{
        "   Dateiname        :  " + dataName(),
        "   Satzanzahl       :  0",
        "   Dateigr\xF6\xDF" "e       :  0",
        "   Satzl\xE4nge        :  0",
        Plus64,
        Plus63,
        Filler,
        Plus63,
    };
    for (const std::string& line : {std::string(" "), Dashes66, Banner1, Banner2, Dashes66})
        lines.push_back(line);
    EXPECT_EQ(dir.read("KUNDEN.std"), crlfLines(lines));
    EXPECT_EQ(dir.read("Error.log"), crlfLines({
                                         "Datei Name        :  " + dataName(),
                                         std::string(40, '-'),
                                         "Satzanzahl       :  0",
                                         "Dateigr\xF6\xDF" "e       :  0",
                                         "Satzl\xE4nge        :  0",
                                         "max. Feldanzahl  :  0",
                                         "falsche S\xE4tze    :  0",
                                     }));
}

// The first record sets the maximum silently; a later record that exceeds it beeps, and one whose
// count differs from the first is logged. Record 3 has 4 fields against 3, so the log gets one
// entry and the trailer counts one wrong record. The size is 10 + 10 + 13 = 33.
TEST_F(FieldStructureTest, RecordWithMoreFieldsBeepsAndIsListedInTheErrorLog)
{
    // Must be set before each scan that should write the log, because the scan puts it back to 0.
    appState().ErrLogOn = 1;
    scan("AB;CD;EF\r\nAB;CD;EF\r\nAB;CD;EF;GH\r\n");
    EXPECT_EQ(widths(), (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(appState().RecLen, 12);
    EXPECT_EQ(dialogs.beeps, (std::vector<int>{platform::beep::CriticalStop, platform::beep::Exclamation}));
    EXPECT_EQ(display.maximum, (std::vector<std::string>{"       3", "       4"}));
    EXPECT_EQ(appState().ErrLogOn, 0) << "the error log is used up";
    EXPECT_EQ(dir.read("Error.log"), crlfLines({
                                         "Datei Name        :  " + dataName(),
                                         std::string(56, '-'),
                                         "Finde Feld_Anzahl:   4 SatzNo: 3",
                                         "AB;CD;EF;GH",
                                         std::string(40, '-'),
                                         "Satzanzahl       :  3",
                                         "Dateigr\xF6\xDF" "e       :  33",
                                         "Satzl\xE4nge        :  12",
                                         "max. Feldanzahl  :  4",
                                         "falsche S\xE4tze    :  1",
                                     }));
}

// Checks just the entries between the header and the trailer. The text of a logged record loses
// its CR before LF, but with LF alone nothing is cut, so "A;B;C" stays whole.
TEST_F(FieldStructureTest, ErrorLogListsWholeRecordsAndNoneForEqualCounts)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> entries;  // the lines between header and trailer
    };
    // The length 13 is passed because a string built from the bare literal would stop at the zero
    // byte. The fields after that byte still count, which makes 3, although the logged text ends
    // at "C;D".
    const Case cases[] = {
        {"equal counts", "AB;CD;EF\r\nAB;CD;EF\r\n", {}},
        {"leading record delimiter", "\nAB;CD\r\nXY;Z\r\n", {}},
        {"LF alone keeps the last character", "AB;CD\nA;B;C\n",
         {std::string(56, '-'), "Finde Feld_Anzahl:   3 SatzNo: 2", "A;B;C"}},
        {"a zero byte ends the text", std::string("AB\r\nC;D\0E;F\r\n", 13),
         {std::string(56, '-'), "Finde Feld_Anzahl:   3 SatzNo: 2", "C;D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appState().ErrLogOn = 1;
        scan(c.bytes);
        std::vector<std::string> lines = platform::readLines("Error.log");
        // One header line and six trailer lines, the 40 dashes and five totals, surround the
        // entries. ASSERT is needed here: with fewer lines the iterator arithmetic below would
        // leave the vector.
        ASSERT_EQ(lines.size(), c.entries.size() + 7);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 6), c.entries);
        // An entry takes three lines (dashes, count, record), so the number of lines divided by 3
        // is the number of wrong records.
        EXPECT_EQ(lines.back(), "falsche S\xE4tze    :  " + std::to_string(c.entries.size() / 3));
        appState().ScanDone = 0;
    }
}

// Two traces would betray a repeated scan: the deleted structure file would be back, and the
// planted width 77 would be overwritten by a measured one. The timer must still be stopped.
TEST_F(FieldStructureTest, SecondRunOnlyReportsTheStructureFile)
{
    scan("AB;CD\r\n");
    platform::deleteFile("KUNDEN.std");
    display = RecordingDisplay{};
    appState().FieldWidths[1] = 77;
    EXPECT_TRUE(ScanFieldStructure(display));
    EXPECT_EQ(display.status, std::vector<std::string>{Written});
    EXPECT_EQ(display.stops, 1);
    EXPECT_TRUE(display.widths.empty());
    EXPECT_FALSE(platform::fileExists("KUNDEN.std")) << "no second scan";
    EXPECT_EQ(appState().FieldWidths[1], 77);
}

// The scan has to refuse before it builds a file name: with no data file the name would be just
// ".std". ScanDone stays 0, so a later scan with a file open does its work.
TEST_F(FieldStructureTest, WithoutDataFileNothingIsScanned)
{
    dialogs.expectMessageBox("Keine Datendatei geöffnet! Die Feldstruktur kann nicht gesucht werden.", "ERROR");
    EXPECT_FALSE(ScanFieldStructure(display));
    EXPECT_EQ(display.stops, 1);
    EXPECT_TRUE(display.status.empty());
    EXPECT_EQ(appState().ScanDone, 0);
    // An empty data file name with the new extension attached would give this name.
    EXPECT_FALSE(platform::fileExists(".std"));
}

// Counting and measuring part ways at 128: the display and the error log show the true 200, while
// MaxFieldCount, the widths and the structure file stop at 128. The message is expected once
// although two records are too wide in fields.
TEST_F(FieldStructureTest, MoreThan128FieldsAreCountedButOnlyThe128FirstMeasured)
{
    std::string many = "A";
    for (int n = 2; n <= 200; ++n)
        many += ";B";
    dialogs.expectMessageBox("Satz 2 hat mehr als 128 Felder! Gemessen werden nur die ersten 128.", "ERROR");
    appState().ErrLogOn = 1;
    scan("A;B\r\n" + many + "\r\n" + many + "\r\n");
    const AppState& s = appState();
    EXPECT_EQ(s.MaxFieldCount, 128);
    EXPECT_EQ(display.maximum.back(), "     200");
    // A field ";B" measures 2, the delimiter before it plus one byte. Field 1 has no delimiter
    // before it but gets 1 from the CR of the previous record, so all 128 are 2 wide and the
    // length is 256.
    EXPECT_EQ(s.FieldWidths[128], 2);
    EXPECT_EQ(s.RecLen, 128 * 2) << "field 1 measures the CR of the record before";
    const std::vector<std::string> log = platform::readLines("Error.log");
    // The header and a dash line come first, so the first entry has its count at index 2 and the
    // next, three lines later, at index 5.
    EXPECT_EQ(log[2], "Finde Feld_Anzahl: 200 SatzNo: 2");
    EXPECT_EQ(log[5], "Finde Feld_Anzahl: 200 SatzNo: 3");
    // Five lines stand before the field lines and eight after them, including the two that a text
    // delimiter adds.
    EXPECT_EQ(platform::readLines("KUNDEN.std").size(), 5u + 128u + 8u);
}

// Covers two limits in turn. First RecCount keeps the scan away from the long record; then
// RecCount is raised by hand and the scan has to cut that record at the end of the buffer itself.
TEST_F(FieldStructureTest, LongRecordsNeverReachPastTheRecordBuffer)
{
    // The open command stops counting at a record longer than 2010 bytes.
    dialogs.expectMessageBox("Satzlänge > 2010 gefunden!", "Error ");
    scan("AB;CD\r\n" + std::string(2011, 'x') + "\r\nEF;GH\r\n");
    EXPECT_EQ(appState().RecCount, 1);
    EXPECT_EQ(widths(), (std::vector<int>{2, 3}));

    // Counted all the same, the long record ends at the end of the buffer.
    appState().ScanDone = 0;
    // An upper limit and not a promise: the scan ends with the file after 4 records. The 2011
    // bytes are read as a record of 2010 and another holding the rest, so "EF;GH" becomes number
    // 4.
    appState().RecCount = 10;
    display = RecordingDisplay{};
    // The counter enters the long record at 1 and reaches 2010 on the last byte of the buffer.
    // With field 2 at 3 the sum is 2013, which is reported and cut to 2010, while the widths
    // themselves stay as measured.
    dialogs.expectMessageBox("Die Felder sind zusammen 2013 Bytes breit, mehr als 2010! Satzlänge ist 2010.",
                             "ERROR");
    EXPECT_TRUE(ScanFieldStructure(display));
    EXPECT_EQ(display.record, "      4");
    EXPECT_EQ(widths(), (std::vector<int>{2010, 3}));
}

// No single record passes 2010 here; the widths do so together. Field 1 is 1500 from the first
// record and field 2 is 1501 from the second, its delimiter included, which makes 3001.
TEST_F(FieldStructureTest, FieldsWiderThanTheRecordBufferTogetherAreCut)
{
    const std::string wide(1500, 'x');
    dialogs.expectMessageBox("Die Felder sind zusammen 3001 Bytes breit, mehr als 2010! Satzlänge ist 2010.",
                             "ERROR");
    scan(wide + ";B\r\nA;" + wide + "\r\n");
    EXPECT_EQ(appState().RecLen, 2010);
    EXPECT_EQ(dialogs.beeps.front(), platform::beep::CriticalStop);
}

// The file holds commas and the delimiter is a semicolon, so three fields can be found only if
// each byte goes through the read table before it is compared. The table maps every other byte to
// itself.
TEST_F(FieldStructureTest, ReadTranslationIsAppliedBeforeTheDelimitersAreCompared)
{
    open("AB,CD,EF\r\n");
    AppState& s = appState();
    for (int b = 0; b < 256; ++b)
        s.TranReadTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b == ',' ? ';' : b);
    s.TransRead = 1;
    s.FieldDelim = ";";
    EXPECT_TRUE(ScanFieldStructure(display));
    EXPECT_EQ(widths(), (std::vector<int>{2, 3, 3}));
}

// The scan replaces the delimiters in appState() by their translated form. A blank or empty
// delimiter stands for none and has to come out unchanged, whatever the table holds for a blank.
TEST_F(FieldStructureTest, DelimitersAreTranslatedOnceIntoTheOutputCharacterSet)
{
    struct Case {
        const char* recType;
        std::string fieldDelim;
        std::string textDelim;
        std::string fieldAfter;
        std::string textAfter;
    };
    const Case cases[] = {
        {"ANSI", ";", "\"", ";", "\""},
        {"ASCII", "\x81", "\x84", "\xFC", "\xE4"},      // DOS ü and ä
        {"ASCII", " ", "", " ", ""},                     // none stays none
        {"EBCDIC", "\x5E", "\x7F", "\x5F", "\x80"},      // through the display table
        {"EBCDIC", "", " ", "", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recType) + " " + c.fieldDelim);
        open("AB\r\n");
        AppState& s = appState();
        // Each byte maps to its successor, so the number of translations shows in the result: \x5E
        // gives \x5F after one pass, and a second would give \x60. The cast wraps 255 round to 0.
        for (int b = 0; b < 256; ++b)
            s.EbcToAnsTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b + 1);
        s.RecType = token<CharacterSet>(c.recType);
        s.FieldDelim = c.fieldDelim;
        s.TextDelim = c.textDelim;
        EXPECT_TRUE(ScanFieldStructure(display));
        EXPECT_EQ(s.FieldDelim, c.fieldAfter);
        EXPECT_EQ(s.TextDelim, c.textAfter);
        // The scan must leave the process in the working directory, since names such as
        // "Error.log" are given without a path.
        EXPECT_EQ(platform::currentDir(), s.WorkDir);
        s.ScanDone = 0;
    }
}

// A failed write must leave the old structure file whole, show no widths, keep ScanDone at 0 and
// leave no partial file. The obstacle is set up only after the data file and the old structure
// file exist, as it would stop those as well.
TEST_F(FieldStructureTest, StructureFileThatCannotBeWrittenLeavesTheOldOne)
{
    dir.write("KUNDEN.std", "old\r\n");
    open("AB;CD\r\n");
    appState().FieldDelim = ";";
    rlimit previous{};
    if (geteuid() == 0) {
        // Permissions do not hold back root; a file size limit does.
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        // Only the soft limit is lowered. Sixteen bytes are far fewer than a structure file needs,
        // so writing fails partway.
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        // By default this signal ends the process when a write passes the limit; ignored, the
        // write returns an error that can surface as an IoError.
        std::signal(SIGXFSZ, SIG_IGN);
    } else {
        chmod(dir.path().c_str(), 0555);
    }
    EXPECT_THROW(ScanFieldStructure(display), platform::IoError);
    // Restored before the checks, so that neither they nor the tests and the clean-up that follow
    // run under the limit or in a directory that cannot be written.
    if (geteuid() == 0)
        setrlimit(RLIMIT_FSIZE, &previous);
    else
        chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(dir.read("KUNDEN.std"), "old\r\n");
    EXPECT_TRUE(display.widths.empty()) << "no widths for a structure that was not written";
    EXPECT_EQ(appState().ScanDone, 0);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    // With both files still there, a third entry could only be a leftover of the failed write.
    EXPECT_EQ(files, 2) << "nothing is left beside the data file and the old structure file";
}

} // namespace

namespace {

// The byte loop of the structure scan, one byte at a time, on the records as
// reads of up to RecBufSize bytes from each record's start give them.
struct StructureModel {
    // Holds fields 1 to the maximum from index 0, the same layout that the fixture's widths()
    // returns, so the two compare directly.
    std::vector<int> widths;
    // Records after the first whose field count differs from that of record 1.
    std::int32_t wrong = 0;
};

// A plain reference to compare the scan with, so clarity counts here and not speed. f is the
// current field, L the length counter, c the field count of the record, M the largest count and F1
// the count of record 1. No record may have more than MaxFields fields, because f indexes widths
// without a check.
StructureModel structureModel(const std::string& bytes, char recDelim, char fieldDelim, std::int32_t recCount)
{
    std::vector<int> widths(MaxFields + 1, 0);
    // L is declared outside the record loop on purpose: its value survives the end of a record and
    // lengthens field 1 of the next. c survives too, so an empty record is judged by the count of
    // the record before it.
    int f = 1, L = 0, c = 0, M = 1, F1 = 0;
    std::int32_t r = 1, wrong = 0;
    std::size_t pos = 0;
    if (!bytes.empty() && bytes[0] == recDelim)
        pos = 1;  // a record delimiter as the very first byte belongs to record 1
    bool any = false;
    while (pos < bytes.size() && r <= recCount) {
        const std::size_t count = std::min<std::size_t>(RecBufSize, bytes.size() - pos);
        const std::string record = bytes.substr(pos, count);
        std::size_t k = 0;
        while (k < count && record[k] != recDelim) {
            // True for the last byte before the delimiter or at the end of the window. That byte
            // closes the field but opens no new one, so a field delimiter standing there adds no
            // empty field: "AB;\n" has one field.
            const bool beforeEnd = k + 1 == count || record[k + 1] == recDelim;
            if (record[k] == fieldDelim || beforeEnd) {
                widths[static_cast<std::size_t>(f)] = std::max(widths[static_cast<std::size_t>(f)], L);
                // Reset here and stepped below for the same byte, which is why a delimiter counts
                // towards the field after it.
                L = 0;
                if (!beforeEnd)
                    ++f;
            }
            c = f;
            ++k;
            ++L;
            M = std::max(M, c);
            // If record 1 is empty the loop never gets here and F1 stays 0, so any later record
            // with bytes counts as wrong.
            if (r == 1)
                F1 = f;
        }
        any = true;
        f = 1;
        if (r > 1 && c != F1)
            ++wrong;
        ++r;
        // The delimiter is skipped only if the loop stopped at one. A window that filled up
        // without it is followed directly by the next record, starting at the very next byte.
        pos += k + (k < count ? 1 : 0);
    }
    StructureModel model;
    // M starts at 1, so a file of empty records gives one width of 0; without any record the list
    // must be empty instead.
    model.widths.assign(widths.begin() + 1, widths.begin() + 1 + (any ? M : 0));
    model.wrong = wrong;
    return model;
}

// Compares the scan with the model over 80 generated files. The widest record has 5 fields of 299
// bytes, 4 delimiters and a line end, about 1500 bytes, so no message about 2010 bytes comes up
// when the file is opened.
TEST_F(FieldStructureTest, RandomFilesGiveThePlainByteLoopsWidths)
{
    struct Shape {
        const char* what;
        std::string end;
        char recDelim;
        bool lineEnds;
    };
    const Shape shapes[] = {
        {"CR LF", "\r\n", '\n', true},
        {"LF", "\n", '\n', true},
        {"semicolon records", ";", ';', false},
        {"CR", "\r", '\r', false},
    };
    // A fixed seed makes mt19937 give the same sequence in each run, so the round named in a
    // failure can be repeated.
    constexpr unsigned seed = 20261226;
    std::mt19937 random(seed);
    for (int round = 0; round < 80; ++round) {
        const Shape& shape = shapes[random() % std::size(shapes)];
        // Must differ from the record delimiter, or fields and records could not be told apart.
        // The content uses only a, b and c and so never holds either of them.
        const char fieldDelim = shape.recDelim == ';' ? ',' : ';';
        std::string bytes;
        if (random() % 8 == 0)
            bytes += shape.end.back();  // a record delimiter first
        const std::size_t records = random() % 10;
        for (std::size_t r = 0; r < records; ++r) {
            const std::size_t fields = random() % 6;
            for (std::size_t field = 0; field < fields; ++field) {
                if (field > 0)
                    bytes.push_back(fieldDelim);
                const std::size_t width = random() % 4 == 0 ? random() % 300 : random() % 5;
                for (std::size_t i = 0; i < width; ++i)
                    bytes.push_back(static_cast<char>('a' + random() % 3));
            }
            // The last record lacks its delimiter about half the time, to cover records that end
            // with the file.
            if (r + 1 < records || random() % 2 == 0)
                bytes += shape.end;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << " " << shape.what << " "
                                        << testing::PrintToString(bytes.substr(0, 80)));
        appState().RecEnd = shape.lineEnds ? RecordEnd::Yes : RecordEnd::No;
        appState().RecDelim = std::string(1, shape.recDelim);
        appState().ErrLogOn = 1;
        appState().FieldDelim = std::string(1, fieldDelim);
        open(bytes);
        appState().FieldDelim = std::string(1, fieldDelim);
        // Computed after open, because the model needs the record count found there, and with the
        // untranslated bytes, since no translation is switched on.
        const StructureModel expected = structureModel(bytes, shape.recDelim, fieldDelim, appState().RecCount);
        // Noted before the scan, which may work with other read settings but has to put these
        // back.
        const std::int32_t readWindow = appState().ReadWindow;
        const std::int32_t fixedWidth = appState().FixedWidth;
        EXPECT_TRUE(ScanFieldStructure(display));
        EXPECT_EQ(appState().ReadWindow, readWindow) << "records are still read whole";
        EXPECT_EQ(appState().FixedWidth, fixedWidth);
        EXPECT_EQ(widths(), expected.widths);
        int sum = 0;
        for (const int w : expected.widths)
            sum += w;
        EXPECT_EQ(appState().RecLen, sum);
        EXPECT_EQ(display.widths.size(), expected.widths.size());
        const std::vector<std::string> log = platform::readLines("Error.log");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "falsche S\xE4tze    :  " + std::to_string(expected.wrong));
        EXPECT_EQ(dir.read("KUNDEN.DAT"), bytes) << "the input is never changed";
        appState().ScanDone = 0;
        display = RecordingDisplay{};
    }
}

} // namespace

namespace {

// Keeps every message instead of expecting it.
class SaidMessages : public ScriptedDialogs {
public:
    void messageBox(const std::string& text, const std::string& caption, platform::MsgIcon) override
    {
        said.push_back(caption + ": " + text);
    }
    std::vector<std::string> said;
};

// Everything a scan leaves behind.
struct ScanOutcome {
    std::vector<int> fieldWidths;
    int maxFieldCount = 0;
    std::int32_t recLen = 0;
    std::int64_t filePos = 0;
    std::vector<unsigned char> recBuf;
    std::string structureFile;
    std::string errorLog;
    std::vector<std::string> maximum;
    std::string record;
    std::vector<std::string> widthLines;
    std::vector<int> beeps;
    std::vector<std::string> said;

    // Compares every member, so a member added above takes part in the comparison at once;
    // scanWith has to fill it.
    bool operator==(const ScanOutcome&) const = default;
};

// GoogleTest finds this by its argument's type, so it must stay in the namespace of ScanOutcome.
// It leaves out recBuf, structureFile and widthLines: two outcomes that print alike can still
// differ in those.
void PrintTo(const ScanOutcome& o, std::ostream* out)
{
    *out << "widths " << testing::PrintToString(o.fieldWidths) << " max " << o.maxFieldCount << " RecLen "
         << o.recLen << " FilePos " << o.filePos << " maxima " << testing::PrintToString(o.maximum) << " record "
         << o.record << " beeps " << testing::PrintToString(o.beeps) << " said " << testing::PrintToString(o.said)
         << "\nError.log " << testing::PrintToString(o.errorLog.substr(0, 600));
}

// A record of fields of random widths; wide ones now and then, and so many
// fields now and then that they pass the 128 that are measured.
std::string randomRecord(std::mt19937& random, std::size_t fields, char fieldDelim)
{
    std::string record;
    for (std::size_t field = 0; field < fields; ++field) {
        if (field > 0)
            record.push_back(fieldDelim);
        const std::size_t width = random() % 16 == 0 ? random() % 400 : random() % 6;
        for (std::size_t i = 0; i < width; ++i)
            record.push_back(static_cast<char>('a' + random() % 3));
    }
    return record;
}

class FieldStructureWayTest : public FieldStructureTest {
protected:
    // Runs one scan of the file already open and gathers its results. It can be called repeatedly
    // without opening again, because a scan leaves the data file at its start.
    ScanOutcome scanWith(const StructureScanWay& way, const std::string& fieldDelim, std::int16_t errLogOn)
    {
        AppState& s = appState();
        // A scan changes all three of these: it marks itself done, uses up the error log and
        // translates the delimiter. Each run must begin from the same values, or the outcomes
        // could not be compared.
        s.ScanDone = 0;
        s.ErrLogOn = errLogOn;
        s.FieldDelim = fieldDelim;
        // Otherwise a log from an earlier run could pass for the result of this one.
        if (platform::fileExists("Error.log"))
            platform::deleteFile("Error.log");
        SaidMessages messages;
        RecordingDisplay shown;
        EXPECT_TRUE(ScanFieldStructure(shown, way));
        ScanOutcome o;
        // The whole array is taken, including entries beyond MaxFieldCount, so a stray value left
        // there by one way of scanning shows up as well.
        o.fieldWidths.assign(s.FieldWidths.begin(), s.FieldWidths.end());
        o.maxFieldCount = s.MaxFieldCount;
        o.recLen = s.RecLen;
        o.filePos = s.FilePos;
        o.recBuf.assign(s.RecBuf.begin(), s.RecBuf.end());
        o.structureFile = dir.read("KUNDEN.std");
        o.errorLog = platform::fileExists("Error.log") ? dir.read("Error.log") : "";
        o.maximum = shown.maximum;
        o.record = shown.record;
        o.widthLines = shown.widths;
        o.beeps = messages.beeps;
        o.said = messages.said;
        return o;
    }
};

// The word-at-a-time scan, at every search level the processor runs and with
// small buffers so that records and delimiters fall on their edges, against
// the record-by-record scan.
TEST_F(FieldStructureWayTest, WordAtATimeGivesWhatRecordByRecordGives)
{
    struct Shape {
        const char* what;
        std::string end;
        char recDelim;
        bool lineEnds;
        char fieldDelim;
    };
    const Shape shapes[] = {
        {"CR LF", "\r\n", '\n', true, ';'},
        {"LF", "\n", '\n', true, ';'},
        {"semicolon records", ";", ';', false, ','},
        {"CR LF, the CR the field delimiter", "\r\n", '\n', true, '\r'},
        {"field and record delimiter alike", "\n", '\n', true, '\n'},
    };
    constexpr unsigned seed = 20261224;
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
        const Shape& shape = shapes[random() % std::size(shapes)];
        std::string bytes;
        if (random() % 8 == 0)
            bytes += shape.end.back();
        const std::size_t records = random() % 400;
        // Most records share this count, as in a real file; the switch below breaks the pattern
        // now and then. Case 3 changes it for the records that follow, as the current one has
        // already taken its count.
        std::size_t usual = 1 + random() % 12;
        for (std::size_t r = 0; r < records; ++r) {
            std::size_t fields = usual;
            // 1700 to 2099 bytes go in front of the record, so its length falls on either side of
            // the limit of 2010.
            if (random() % 150 == 0)
                bytes += std::string(1700 + random() % 400, 'w');  // near or past the read window
            switch (random() % 24) {
            case 0: fields = 0; break;                        // an empty record
            case 1: fields = 129 + random() % 80; break;       // past the fields measured
            case 2: fields = 1 + random() % 20; break;
            case 3: usual = 1 + random() % 12; break;
            default: break;
            }
            bytes += randomRecord(random, fields, shape.fieldDelim);
            if (r + 1 < records || random() % 2 == 0)
                bytes += shape.end;
        }
        AppState& s = appState();
        // The record settings have to be in place before open, because the record count is taken
        // there.
        s.RecEnd = shape.lineEnds ? RecordEnd::Yes : RecordEnd::No;
        s.RecDelim = std::string(1, shape.recDelim);
        const std::string fieldDelim(1, shape.fieldDelim);
        s.FieldDelim = fieldDelim;
        s.ErrLogOn = 0;
        {
            SaidMessages quiet;  // a record past the read window is said
            open(bytes);
        }
        // Ranges from 0 to one more than the records generated, so the scan has to stop at the
        // count as well as at the end of the file.
        if (random() % 4 == 0)
            s.RecCount = static_cast<std::int32_t>(random() % (records + 2));  // fewer records to scan, or more
        const auto errLogOn = static_cast<std::int16_t>(random() % 2);
        // 4100 is no multiple of 16 or 32, so the buffer edge does not fall on a vector boundary;
        // the large buffer takes many records at once.
        const std::size_t buffers[] = {4096, 4100, 8192, std::size_t{128} << 10};
        const std::size_t buffer = buffers[random() % std::size(buffers)];
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << " " << shape.what << ", "
                                        << bytes.size() << " bytes, RecCount " << s.RecCount << ", error log "
                                        << errLogOn << ", buffer " << buffer);
        // Uses the same buffer size as the runs it is compared with, so a difference can only come
        // from the way of scanning or the search level.
        const ScanOutcome expected = scanWith({false, platform::SearchLevel::Plain, buffer}, fieldDelim, errLogOn);
        for (const platform::SearchLevel level :
             {platform::SearchLevel::Plain, platform::SearchLevel::Sse2, platform::SearchLevel::Avx2}) {
            // Levels the processor lacks are skipped, since their instructions would end the
            // process. The set covered thus depends on the machine.
            if (!platform::searchLevelRuns(level))
                continue;
            SCOPED_TRACE(static_cast<int>(level));
            EXPECT_EQ(scanWith({true, level, buffer}, fieldDelim, errLogOn), expected);
        }
        EXPECT_EQ(dir.read("KUNDEN.DAT"), bytes) << "the input is never changed";
        // Stops at the first bad round, so that its seed and settings are not buried under later
        // failures.
        if (HasFailure())
            return;
    }
}

} // namespace
