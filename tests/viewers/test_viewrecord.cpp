// The record viewer's record forming and page arithmetic, on real files
// measured by the open command's scan.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/appstate.h"
#include "input/scandatafile.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "support/datafiletest.h"
#include "viewers/viewersfromstate.h"
#include "support/tokens.h"

namespace {

using Lines = std::vector<std::string>;

// The character shown in place of a variable record's delimiter, and of a carriage return that is
// not the record's first byte.
const std::string Marker = "\xAB";
const std::string LastRecord = "Letzter Satz!";
const std::string FirstRecord = "Erster Satz!";

// Fixed records "Satz0001\r\n" ... of ten bytes each.
std::string numberedRecord(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "Satz%04d\r\n", number);
    return text;
}

// Both ends are included: 1 and 15 give fifteen lines, a full page.
Lines numberedRecords(int first, int last)
{
    Lines lines;
    for (int n = first; n <= last; ++n)
        lines.push_back(numberedRecord(n));
    return lines;
}

class ViewRecordTest : public DataFileTest {
protected:
    // Opens bytes as a data file of the chosen type, measured as the open command does.
    void open(const std::string& bytes)
    {
        choose("DATA.DAT", bytes);
        ScanDataFile();
        // Beeps of the scan are dropped, so that a test counts just those of the viewer.
        dialogs.beeps.clear();
    }
    // The file holds records times ten bytes, so record n starts at (n - 1) * 10.
    void openFixed(int records)
    {
        std::string bytes;
        for (int n = 1; n <= records; ++n)
            bytes += numberedRecord(n);
        open(bytes);
    }
    // A line feed delimiter comes with CR/LF chosen, so that the scan asks nothing.
    void openVariable(const std::string& bytes, char delimiter)
    {
        // Form, record end and delimiter have to be set before open, because the scan in it
        // measures the records by them.
        appState().RecForm = RecordForm::Variable;
        appState().RecEnd = delimiter == '\n' ? RecordEnd::Yes : RecordEnd::No;
        appState().RecDelim = std::string(1, delimiter);
        open(bytes);
    }
    // Calls ShowPageRecords directly from the state's current position, so a test gets the record
    // lines without the notices of the page functions. Like them it moves FilePos and RecNo on.
    static Lines pageRecords()
    {
        Lines lines;
        ShowPageRecords(lines);
        return lines;
    }
};

TEST_F(ViewRecordTest, PagesForwardToTheLastPageAndBack)
{
    openFixed(30);
    ASSERT_EQ(appState().ViewLines, 15);

    ViewPage page = ViewFirstPage();
    EXPECT_EQ(page.lines, numberedRecords(1, 15));
    EXPECT_EQ(page.lastRecNo, "     15");
    // Offsets count from 0: record 15 starts at 14 * 10 = 140. RecNo and FilePos already point to
    // the record after the page, 16 at 150.
    EXPECT_EQ(page.lastStart, "      140");
    EXPECT_FALSE(page.scrollBars);
    EXPECT_EQ(appState().RecNo, 16);
    EXPECT_EQ(appState().FilePos, 150);

    // Expectations are queued before the call that raises the dialog, and verify checks afterwards
    // that they were met. Record 30 ends the file, so this page brings the notice and one beep.
    dialogs.expectMessageBox(LastRecord, "ERROR");
    page = ViewNextPage();
    dialogs.verify();
    EXPECT_EQ(page.lines, numberedRecords(16, 30));
    EXPECT_EQ(page.lastRecNo, "     30");
    EXPECT_EQ(dialogs.beeps, std::vector<int>{0});

    // The cursor stands past record 30, so the page before the one shown starts two pages back: 31
    // - 2 * 15 = 1.
    page = ViewPreviousPage();
    EXPECT_EQ(page.lines, numberedRecords(1, 15));
    EXPECT_EQ(appState().RecNo, 16);
}

TEST_F(ViewRecordTest, PageBeyondTheEndWarnsThatVariablePositionsAreEstimates)
{
    struct Case {
        const char* what;
        bool variable;
        bool nextPage;
        std::vector<std::string> messages;
    };
    // Variable records get a second message after the first, and the order counts. Its text ends
    // with an exclamation mark for the next page and without one for the first.
    const Case cases[] = {
        {"fixed, first page", false, false, {LastRecord}},
        {"fixed, next page", false, true, {LastRecord}},
        {"variable, first page", true, false, {LastRecord, "Anzeige falsch bei var. Satzlg."}},
        {"variable, next page", true, true, {LastRecord, "Anzeige falsch bei var. Satzlg.!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // RecForm and the delimiter would otherwise carry over from a variable case into the next
        // one.
        resetToStartValues(appState());
        if (c.variable)
            openVariable("ab;cd;ef;", ';');
        else
            openFixed(3);
        if (c.nextPage)
            (void)pageRecords();  // as after a first page: RecNo past the records shown
        for (const std::string& text : c.messages)
            dialogs.expectMessageBox(text, "ERROR");
        const ViewPage page = c.nextPage ? ViewNextPage() : ViewFirstPage();
        dialogs.verify();
        // Even when the cursor is already past the last record, the next page shows the three
        // records again and not an empty page.
        EXPECT_EQ(page.lines.size(), 3u);
        EXPECT_EQ(page.lastRecNo, "      3");
    }
}

TEST_F(ViewRecordTest, FixedRecordsAreCutIntoLinesOf255)
{
    struct Case {
        int recLen;
        std::vector<std::size_t> lineLengths;
    };
    // 300 is cut into 255 + 45. 510 is two full lines and gives a third, empty one, while a single
    // full line of 255 gets no such extra.
    for (const Case& c : {Case{255, {255}}, Case{300, {255, 45}}, Case{510, {255, 255, 0}}}) {
        SCOPED_TRACE(c.recLen);
        resetToStartValues(appState());
        // The CR/LF counts as part of the record, hence the 2 taken off; it is also where the scan
        // finds the length that the assertion below checks.
        const std::string record = std::string(static_cast<std::size_t>(c.recLen - 2), 'x') + "\r\n";
        open(record);
        ASSERT_EQ(appState().RecLen, c.recLen);
        dialogs.expectMessageBox(LastRecord, "ERROR");
        const ViewPage page = ViewFirstPage();
        dialogs.verify();
        std::vector<std::size_t> lengths;
        std::string joined;
        for (const std::string& line : page.lines) {
            lengths.push_back(line.size());
            joined += line;
        }
        EXPECT_EQ(lengths, c.lineLengths);
        // Nothing is lost or replaced at the cuts: a fixed record keeps its CR and LF as they are,
        // without the marker.
        EXPECT_EQ(joined, record);
        EXPECT_TRUE(page.scrollBars);
    }
}

TEST_F(ViewRecordTest, VariableRecordsShowCarriageReturnsAndTheirEndAsMarker)
{
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const std::string x255(255, 'x');
    // A record that is just its delimiter gives an empty line without a marker, while a last
    // record with no delimiter still gets one. The zero byte case passes its length, as the
    // literal would otherwise end at the zero.
    const Case cases[] = {
        {"A B CR LF", "AB\r\n", {"AB" + Marker + Marker}},
        {"carriage return first", "\rA\n", {"\rA" + Marker}},
        {"empty record", "\nA\n", {"", "A" + Marker}},
        {"zero byte", std::string("a\0b\n", 4), {"a b" + Marker}},
        {"300 bytes", std::string(300, 'x') + "\n", {x255, std::string(45, 'x') + Marker}},
        {"255 bytes in a file of longer records", x255 + "\n" + std::string(300, 'y') + "\n",
         {x255, "", std::string(255, 'y'), std::string(45, 'y') + Marker}},
        {"last record without delimiter", "abc\nde", {"abc" + Marker, "de" + Marker}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetToStartValues(appState());
        openVariable(c.bytes, '\n');
        EXPECT_EQ(pageRecords(), c.lines);
        // The page reads to the end of the file, so the state's position and that of the open file
        // must both have arrived there.
        EXPECT_EQ(appState().FilePos, appState().FileSize);
        EXPECT_EQ(appState().DataFile.position(), appState().FileSize);
    }
}

// A structure scan makes RecLen the fitted width, shorter than the records;
// the viewer still reads each record whole through the read window.
TEST_F(ViewRecordTest, VariableRecordsAreReadThroughTheReadWindowNotTheFittedWidth)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t fittedWidth;
        std::int32_t readWindow;  // 0: none measured, RecLen serves
        Lines lines;
    };
    const std::string record = "AAAA;BBBB;CC\r\n";
    // The record is 12 characters plus CR/LF, 14 bytes, against a fitted width of 6. In the second
    // case the window of 301 is 300 bytes plus the line feed; records there take two lines each,
    // so the short "y" is followed by an empty one.
    const Case cases[] = {
        {"fields narrower than the record", record + record + record, 6, 14,
         {"AAAA;BBBB;CC" + Marker + Marker, "AAAA;BBBB;CC" + Marker + Marker, "AAAA;BBBB;CC" + Marker + Marker}},
        {"a record longer than a line", std::string(300, 'x') + "\n" + "y\n", 20, 301,
         {std::string(255, 'x'), std::string(45, 'x') + Marker, "y" + Marker, ""}},
        {"no read window", "abcdef\nghijkl\n", 7, 0, {"abcdef" + Marker, "ghijkl" + Marker}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetToStartValues(appState());
        openVariable(c.bytes, '\n');
        AppState& s = appState();
        // Set after the open, because the scan in it measures these values itself and would
        // overwrite them.
        s.ReadWindow = c.readWindow;
        s.RecLen = c.fittedWidth;
        EXPECT_EQ(pageRecords(), c.lines);
        EXPECT_EQ(s.FilePos, s.FileSize);
    }
}

TEST_F(ViewRecordTest, RecordWithoutDelimiterInWhatWasReadIsShownAsRead)
{
    // The walk stops at the long record, so RecLen only covers the first one.
    appState().RecForm = RecordForm::Variable;
    appState().RecEnd = RecordEnd::No;
    appState().RecDelim = ";";
    appState().InFileName = dir.write("DATA.DAT", "abc;" + std::string(2010, 'x'));
    appState().FileTitle = "DATA.DAT";
    // The trailing blank in the title is part of the expected text.
    dialogs.expectMessageBox("Satzlänge > 2010 gefunden!", "Error ");
    ScanDataFile();
    ASSERT_EQ(appState().RecLen, 4);

    EXPECT_EQ(pageRecords(), Lines{"abc" + Marker});
    // Reading goes on at byte 4, after "abc;", and takes RecLen = 4 bytes. They hold no delimiter,
    // so all four are the record: ViewDelimPos is 4, FilePos 4 + 4 = 8, and RecNo moves from 2 to
    // 3.
    ViewNextRecord();
    EXPECT_EQ(appState().ViewChunks[1], "xxxx" + Marker);
    EXPECT_EQ(appState().ViewDelimPos, 4);
    EXPECT_EQ(appState().FilePos, 8);
    EXPECT_EQ(appState().RecNo, 3);
}

TEST_F(ViewRecordTest, RecordsAreShownInTheWindowsCharacterSet)
{
    // EBCDIC: A, zero byte, B, NL. The zero byte becomes the EBCDIC blank.
    AppState& s = appState();
    // Filling the table with '#' makes any byte without an entry below stand out in the result.
    for (int b = 0; b < 256; ++b)
        s.EbcToAnsTable[static_cast<std::size_t>(b)] = '#';
    s.EbcToAnsTable[0xC1] = 'A';
    s.EbcToAnsTable[0xC2] = 'B';
    s.EbcToAnsTable[0x40] = ' ';
    s.RecType = CharacterSet::Ebcdic;
    openVariable(std::string("\xC1\0\xC2\x15", 4), '\x15');
    EXPECT_EQ(pageRecords(), Lines{"A B" + Marker});
    // The zero byte has to become 0x40 before the table is applied; looked up as zero it would
    // show as '#'.
    EXPECT_EQ(s.RecBuf2[1], ' ');

    // ASCII: the DOS code page's u umlaut (0x81) is 0xFC in Windows-1252.
    resetToStartValues(s);
    s.RecType = CharacterSet::Ascii;
    openVariable("\x81\n", '\n');
    EXPECT_EQ(pageRecords(), Lines{"\xFC" + Marker});
}

TEST_F(ViewRecordTest, TranslateOnReadAppliesBeforeDisplay)
{
    AppState& s = appState();
    // An identity map, so that just the two entries changed below can alter the text.
    for (int b = 0; b < 256; ++b)
        s.TranReadTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    s.TranReadTable['b'] = 'B';
    // Were the translation done first, no line feed would be left to find and the two records
    // would run together.
    s.TranReadTable['\n'] = '!';  // the delimiter is found before the translation
    s.TransRead = 1;
    openVariable("abc\nbb\n", '\n');
    // The extra parentheses are needed because the preprocessor takes a comma inside braces as a
    // separator of macro arguments.
    EXPECT_EQ(pageRecords(), (Lines{"aBc" + Marker, "BB" + Marker}));
}

TEST_F(ViewRecordTest, PreviousPageOfVariableRecordsStartsOver)
{
    std::string bytes;
    for (int n = 1; n <= 20; ++n)
        bytes += "Satz" + std::to_string(n) + ";";
    openVariable(bytes, ';');
    ASSERT_EQ(appState().ViewLines, 15);
    // Shows 15 of the 20 records, so no last record notice is due here.
    const ViewPage first = ViewFirstPage();
    EXPECT_EQ(first.lines.front(), "Satz1" + Marker);
    EXPECT_EQ(first.lines.back(), "Satz15" + Marker);

    dialogs.expectMessageBox(FirstRecord, "ERROR");
    const ViewPage again = ViewPreviousPage();
    dialogs.verify();
    EXPECT_EQ(again.lines, first.lines);
    // The first record notice comes without the beep that goes with the last record notice.
    EXPECT_TRUE(dialogs.beeps.empty());
}

TEST_F(ViewRecordTest, GoToIsRefusedForVariableRecords)
{
    openVariable("ab;cd;", ';');
    (void)pageRecords();
    // After the page the cursor is at byte 6 and record 3, away from the start values, so a
    // refusal that reset it would be noticed.
    const auto before = std::pair(appState().FilePos, appState().RecNo);
    // No input box is expected: the refusal comes before any number is asked for.
    dialogs.expectMessageBox("Nicht erlaubt für var. Satzlg.!", "ERROR");
    EXPECT_FALSE(ViewGoTo().has_value());
    dialogs.verify();
    EXPECT_EQ(std::pair(appState().FilePos, appState().RecNo), before);
    EXPECT_EQ(dialogs.beeps, std::vector<int>{0});
}

TEST_F(ViewRecordTest, GoToShowsThePageStartingAtTheRecord)
{
    struct Case {
        const char* typed;
        int firstShown;
        bool lastPage;
    };
    openFixed(30);
    // Numbers below 1 go to record 1. The last page of 30 records starts at 30 - 15 + 1 = 16, so
    // 100 is pulled back to 16 and still fills the page.
    for (const Case c : {Case{"0", 1, false}, Case{"-4", 1, false}, Case{"7", 7, false},
                         Case{"15", 15, false}, Case{"16", 16, true}, Case{"100", 16, true}}) {
        SCOPED_TRACE(c.typed);
        dialogs.expectInputBox("Data_File", "Satz_Nummer:", c.typed);
        if (c.lastPage)
            dialogs.expectMessageBox(LastRecord, "ERROR");
        const auto page = ViewGoTo();
        dialogs.verify();
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->lines, numberedRecords(c.firstShown, c.firstShown + 14));
        EXPECT_EQ(appState().RecNo, c.firstShown + 15);
    }
    // Text that is no number is not clamped or ignored; the conversion error reaches the caller.
    dialogs.expectInputBox("Data_File", "Satz_Nummer:", "abc");
    EXPECT_THROW((void)ViewGoTo(), platform::ConvertError);
}

TEST_F(ViewRecordTest, LastPageOfAFileAboveTwoGibibytes)
{
    // The 64-bit type comes before the shift, since 3 << 30 does not fit a 32-bit int.
    constexpr std::int64_t size = std::int64_t{3} << 30;
    appState().InFileName = dir.write("BIG.DAT", std::string(81, 'x') + "\n");
    appState().FileTitle = "BIG.DAT";
    // Growing the file fills it with zero bytes, so one real record of 82 bytes is enough for the
    // scan to take the length from.
    std::filesystem::resize_file(appState().InFileName.str(), static_cast<std::uintmax_t>(size));
    ScanDataFile();
    // The last 38 bytes are a short record of their own.
    const std::int64_t records = size / 82 + 1;

    dialogs.expectInputBox("Data_File", "Satz_Nummer:", "2147483647");
    dialogs.expectMessageBox(LastRecord, "ERROR");
    const auto page = ViewGoTo();
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->lastRecNo, std::to_string(records));
    EXPECT_EQ(page->lastStart, std::to_string((records - 1) * 82));
    EXPECT_EQ(page->lines.back(), std::string(38, ' '));  // zero bytes shown as blanks
    EXPECT_EQ(appState().FilePos, size);
}

} // namespace

namespace {

TEST_F(ViewRecordTest, MoreRecordsThanTheStateCanNumberAreSaidOnceAndGoToTheLastStaysInRange)
{
    // A sparse file of 2^31 + 100 bytes, records of one byte: more records than
    // a 32-bit record number holds.
    constexpr std::int64_t size = (std::int64_t{1} << 31) + 100;
    // One less than the largest 32-bit number, so that RecNo can still stand one past the last
    // record, at 2147483647.
    constexpr std::int32_t countable = 2147483646;
    choose("HUGE.DAT", "");
    std::filesystem::resize_file(appState().InFileName.str(), static_cast<std::uintmax_t>(size));
    // The file is all zero bytes, so the scan finds no CR/LF and asks for the length; the answer 1
    // makes each byte a record and leads to the warning about the count.
    dialogs.expectMessageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR")
        .expectInputBox("InputBox", "Satz_Länge:", "1")
        .expectMessageDialog("Die Datei hat mehr als 2147483646 Sätze. Nur die ersten 2147483646 werden gezeigt "
                             "und konvertiert.",
                             platform::MsgDlgType::Warning);
    ScanDataFile();
    dialogs.verify();
    // The count is capped but the file size is not, so 102 bytes lie beyond the last record
    // counted.
    EXPECT_EQ(appState().RecCount, countable);
    EXPECT_EQ(appState().FileSize, size);

    // Go to the largest number there is: the last page ends at the last record
    // counted, and the record after it still has its number.
    (void)ViewFirstPage();
    dialogs.expectInputBox("Data_File", "Satz_Nummer:", "2147483647");
    dialogs.expectMessageBox(LastRecord, "ERROR");
    const auto page = ViewGoTo();
    dialogs.verify();
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->lastRecNo, std::to_string(countable));
    // With records of one byte, a record's start is its number less one.
    EXPECT_EQ(page->lastStart, std::to_string(countable - 1));
    EXPECT_EQ(appState().RecNo, countable + 1);
    EXPECT_EQ(appState().FilePos, std::int64_t{countable});

    // Next page stays on the last page.
    dialogs.expectMessageBox(LastRecord, "ERROR");
    // Bytes still follow at this position, so it is the capped record count and not the end of the
    // file that stops the page.
    const ViewPage next = ViewNextPage();
    EXPECT_EQ(next.lastRecNo, std::to_string(countable));
    EXPECT_EQ(appState().RecNo, countable + 1);
}

} // namespace
