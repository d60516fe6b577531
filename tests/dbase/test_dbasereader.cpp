// The dBase reader on real table files: the header layouts, the descriptor
// scan, record reads and splits, the report, and input that must be refused.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dbase/dbasefromstate.h"
#include "dbase/dbasereader.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

using Lines = std::vector<std::string>;

// Three records of 20 bytes: the flag, ten bytes of NAME, eight of PREIS and one of AKTIV. The
// figures and names expected in later tests rest on this order and these widths. secondFlag sets
// the deletion flag of the Huber record.
std::string sampleTable(char secondFlag = ' ')
{
    const auto fields = SampleFields();
    DbfSpec spec;
    spec.fields = fields;
    spec.records = {DbfRecord(fields, {"Meier", "   12.50", "T"}),
                    DbfRecord(fields, {"Huber", "    3.00", "F"}, secondFlag),
                    DbfRecord(fields, {"Schulz", "  100.00", "?"})};
    return BuildDbf(spec);
}

using platform::ansi;

// Built from an iterator pair, so zero bytes inside a record survive the copy and can be compared.
std::string text(std::span<const unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class DbaseReaderTest : public DbaseTest {
protected:
    // A refusal must show in four places: the code, the open flag, the table pointer and the
    // report file. Nothing stays open afterwards, so callers can run this in a loop without
    // closing.
    void expectRefused(const std::string& bytes, int code)
    {
        openTable("BAD.DBF", bytes);
        const AppState& s = appState();
        EXPECT_EQ(openCode, code);
        EXPECT_EQ(s.DbfOpen, 0);
        EXPECT_EQ(s.DbfTable, nullptr) << "a refused table is no table";
        EXPECT_FALSE(platform::fileExists(s.StructFileName.str())) << "no report for a refused table";
    }
    // The values of record n as the browser shows them.
    static Lines split(std::int32_t n)
    {
        AppState& s = appState();
        // DbaseSplitRecord takes the record number from Position, so it has to be set before the
        // call.
        s.DbfTable->Position = n;
        DbaseSplitRecord();
        Lines values;
        // The rows count from 1 and slot 0 is passed over. A table without fields gives an empty
        // list.
        for (int i = 1; i <= s.DbfRowCount; ++i)
            values.push_back(s.DbfValues[static_cast<std::size_t>(i)].str());
        return values;
    }
};

TEST_F(DbaseReaderTest, OpensTableAndWritesItsReport)
{
    openTable("ADRESSEN.DBF", sampleTable());
    const AppState& s = appState();
    // Stops the test here on a refusal, because the next lines dereference DbfTable, which is null
    // then.
    ASSERT_EQ(openCode, 0);
    EXPECT_EQ(s.DbfOpen, 1);
    const dbase::Table& t = *s.DbfTable;
    EXPECT_TRUE(t.File.isOpen());
    EXPECT_FALSE(t.HasMemo);
    EXPECT_EQ(t.RecordCount, 3);
    // The main header, three descriptors of 32 bytes and one terminator byte: 129.
    EXPECT_EQ(t.HeaderLength, 32 + 3 * 32 + 1);
    EXPECT_EQ(t.RecordLength, 20);
    ASSERT_EQ(t.FieldCount, 3);
    EXPECT_EQ(t.Fields[0].Name, "NAME");
    EXPECT_EQ(t.Fields[1].Kind, 'N');
    EXPECT_EQ(t.Fields[1].Decimals, 2);
    // Byte 0 of a record is the deletion flag, so NAME starts at 1, PREIS at 1 + 10 = 11 and AKTIV
    // at 11 + 8 = 19.
    EXPECT_EQ(t.Fields[1].Offset, 11);
    EXPECT_EQ(t.Fields[2].Offset, 19);
    EXPECT_EQ(t.FileSize, 129 + 3 * 20);
    EXPECT_EQ(s.OutSize, 69);  // 3 x 20 x 1.15
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Exclamation});

    const std::string rule(66, '-');
    // The report gives the record length without the deletion flag, 19 where the table says 20.
    // Lines with umlauts go through ansi so that they match the report's bytes. The lines before
    // the first field number six, which later tests use as an index base.
    EXPECT_EQ(reportLines(), (Lines{"   Datei Name    :  " + dir.file("ADRESSEN.DBF"),
                                    "   Satzanzahl    :  3",
                                    ansi("   Dateigröße    :  189"),
                                    ansi("   Satzlänge     :  19"),
                                    ansi("   Headergröße   :  129"),
                                    rule,
                                    " 1           NAME:   10",
                                    " 2          PREIS:    8",
                                    " 3          AKTIV:    1",
                                    " ",
                                    rule,
                                    "   Zandor Dbase-FileInfo",
                                    "   Feldanzahl    :  3",
                                    rule}));
}

TEST_F(DbaseReaderTest, VersionBytes)
{
    struct Case {
        unsigned char version;
        int code;
        bool memo;
    };
    // Versions 3 and 0x83 open, the second with a memo; the other bytes give 128, the code for a
    // file that is no dBase table.
    for (const Case& c : {Case{3, 0, false}, Case{0x83, 0, true}, Case{0x30, 128, false},
                          Case{0x8B, 128, false}, Case{0xF5, 128, false}, Case{0, 128, false}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        DbfSpec spec;
        spec.version = c.version;
        spec.fields = SampleFields();
        openTable("V.DBF", BuildDbf(spec));
        EXPECT_EQ(openCode, c.code);
        // For a refused version the left side is already false, so the null DbfTable is not
        // touched.
        EXPECT_EQ(c.code == 0 && appState().DbfTable->HasMemo, c.memo);
        // Also called after a refused open, when there is no table to close.
        DbaseCloseTable();
        appState().DbfOpen = 0;
    }
}

TEST_F(DbaseReaderTest, OffsetsFollowWidthsAndRecordLengthComesFromTheHeader)
{
    DbfSpec spec;
    spec.fields = {{"A", 'C', 10}, {"B", 'C', 8}};
    // The widths give 1 + 10 + 8 = 19, but the header says 25 and the header wins. Offsets still
    // come from the widths, and DataLength is 25 less the flag byte.
    spec.recordLength = 25;
    spec.records = {std::string(25, 'x')};
    openTable("W.DBF", BuildDbf(spec));
    ASSERT_EQ(openCode, 0);
    const dbase::Table& t = *appState().DbfTable;
    EXPECT_EQ(t.Fields[0].Offset, 1);
    EXPECT_EQ(t.Fields[1].Offset, 11);
    EXPECT_EQ(t.RecordLength, 25);
    EXPECT_EQ(t.DataLength(), 24);
}

TEST_F(DbaseReaderTest, OutSizeEstimateIsComputedWithoutWrapping)
{
    DbfSpec spec;
    spec.fields = {{"TEXT", 'C', 100}};
    // Just the header's count is set and no record is written: the estimate works from the
    // declared count, not from the bytes in the file.
    spec.recordCount = 1000;
    openTable("E.DBF", BuildDbf(spec));
    EXPECT_EQ(appState().OutSize, 116150);  // 1000 x 101 x 1.15

    DbaseCloseTable();
    // Still fits a signed 32-bit count, but 2000000000 x 101 = 202000000000 does not, so the
    // product needs a wider type before the factor 1.15 is applied.
    spec.recordCount = 2000000000;
    openTable("F.DBF", BuildDbf(spec));
    EXPECT_EQ(appState().OutSize, 232300000000);
}

TEST_F(DbaseReaderTest, RecordReadFillsBothBuffersWithZeroBytesAsBlanks)
{
    const auto fields = SampleFields();
    DbfSpec spec;
    spec.fields = fields;
    // The explicit length 5 keeps the zero byte; a plain literal would end at "Me".
    spec.records = {DbfRecord(fields, {std::string("Me\0er", 5), "1", "T"}, '*')};
    openTable("N.DBF", BuildDbf(spec));
    AppState& s = appState();
    dbase::Record record;
    ASSERT_EQ(dbase::ReadRecord(*s.DbfTable, 1, record), 0);
    // Bytes starts with the deletion flag, Data one byte later. In both the zero byte has become a
    // blank.
    EXPECT_EQ(text(record.Bytes), "*Me er     1       T");
    EXPECT_EQ(text(record.Data()), "Me er     1       T");
    EXPECT_TRUE(record.Deleted());
    EXPECT_EQ(s.DbfTable->Buffer[3], 0) << "the raw record keeps its zero byte";
    // The split differs from ReadRecord here: it cuts NAME at the zero byte and drops "er", while
    // the trailing blanks of PREIS stay.
    EXPECT_EQ(split(1), (Lines{"Me", "1       ", "T"})) << "a value ends at its zero byte";
}

TEST_F(DbaseReaderTest, RecordsOutsideTheCountAndBeyondTheFile)
{
    openTable("A.DBF", sampleTable());
    AppState& s = appState();
    dbase::Record record;
    ASSERT_EQ(dbase::ReadRecord(*s.DbfTable, 3, record), 0);
    // Kept to show that a refused read leaves the caller's record as the last good read filled it.
    const std::vector<unsigned char> before = record.Bytes;
    for (std::int32_t n : {4, 0, -5}) {
        EXPECT_EQ(dbase::ReadRecord(*s.DbfTable, n, record), 130) << n;
        EXPECT_EQ(record.Bytes, before);
    }

    // A file of exactly its header, declaring one record.
    DbfSpec spec;
    spec.fields = SampleFields();
    // Record 1 is within the declared count, so the count check passes and the read itself fails
    // at the end of the file: 131, not 130.
    spec.recordCount = 1;
    openTable("H.DBF", BuildDbf(spec));
    ASSERT_EQ(openCode, 0);
    EXPECT_EQ(dbase::ReadRecord(*s.DbfTable, 1, record), 131);
}

TEST_F(DbaseReaderTest, SplitShowsDosTextInTheProgramsCharacterSet)
{
    const auto fields = SampleFields();
    DbfSpec spec;
    spec.fields = fields;
    // The hex escape ends at the l, which is no hex digit; a letter from a to f in that place
    // would be drawn into it.
    spec.records = {DbfRecord(fields, {"M\x81ller", "1", "T"})};  // ü in code page 850
    openTable("O.DBF", BuildDbf(spec));
    // Under Ascii the split converts the DOS byte 0x81 to 0xFC; under Ansi it hands out the stored
    // byte. Each split reads the setting afresh, so a change shows at the next call.
    appState().RecType = CharacterSet::Ascii;
    EXPECT_EQ(split(1)[0], "M\xFCller    ");
    appState().RecType = CharacterSet::Ansi;
    EXPECT_EQ(split(1)[0], "M\x81ller    ");
    EXPECT_EQ(appState().DbfNames[2], "PREIS");
}

TEST_F(DbaseReaderTest, EbcdicIsRefusedOnceAndTheValuesStayAsStored)
{
    openTable("A.DBF", sampleTable());
    appState().RecType = CharacterSet::Ebcdic;
    // Opening the table has already beeped, and the check at the end counts just the beeps of the
    // splits.
    dialogs.beeps.clear();
    dialogs.expectMessageBox("Kein DBF in EBCDIC möglich!", "ERROR");
    EXPECT_EQ(split(1)[0], "Meier     ");
    // The refusal resets the type to Original, which is why the second split brings no further box
    // or beep.
    EXPECT_EQ(appState().RecType, CharacterSet::Original);
    EXPECT_EQ(split(2)[0], "Huber     ");
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default1});
}

TEST_F(DbaseReaderTest, SplitOfAMissingRecordEndsTheProgram)
{
    DbfSpec spec;
    spec.fields = SampleFields();
    // Five records declared, one written: record 2 passes the count check but has no bytes behind
    // it.
    spec.recordCount = 5;
    spec.records = {DbfRecord(spec.fields, {"Eins"})};
    openTable("K.DBF", BuildDbf(spec));
    EXPECT_EQ(split(1)[0], "Eins      ");
    dialogs.expectMessageBox("Versucht hinter EOF zu lesen", "ERROR / NEUSTART!");
    // Here the program's end arrives as a ProgramEnded exception, so reaching the line after the
    // split means the error did not end it.
    try {
        split(2);
        ADD_FAILURE() << "the program goes on";
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.status, 1);
    }
}

TEST_F(DbaseReaderTest, ErrorReportShowsTheMessageOfEachCodeAndEnds)
{
    struct Case {
        int code;
        const char* text;
    };
    // Code 77 has no message of its own and falls to the general text.
    for (const Case& c : {Case{1, "Nicht gefunden"}, Case{128, "Kein DBase_File!?"},
                          Case{129, "Falscher FeldTyp erkannt"}, Case{130, "Lese Satz hinter EOF"},
                          Case{132, "Satzlänge muss zwischen 1 und 2010 liegen!"},
                          Case{255, "Datei ist futsch?"}, Case{77, "Undefined error"}}) {
        dialogs.beeps.clear();
        dialogs.expectMessageBox(c.text, "ERROR / NEUSTART!");
        try {
            DbaseReportError(c.code);
            ADD_FAILURE() << c.code;
        } catch (const ProgramEnded& end) {
            EXPECT_EQ(end.status, 1);
        }
        EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default1});
    }
    DbaseReportError(0);  // nothing shown, nothing ended
}

// Nobody at the screen, for the process that really ends.
class SilentScreen : public platform::UserInterface {
public:
    void messageBox(const std::string&, const std::string&, platform::MsgIcon) override {}
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType, platform::MsgButtons) override
    {
        return platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& value) override { return value; }
    void beep(int) override {}
    bool escapeDown() override { return false; }
};

TEST_F(DbaseReaderTest, ErrorReportEndsTheProgramWithStatusOne)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // exit check, instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh AppState carries the program's own end function; the one set for these tests throws
    // instead of ending the process.
    const auto programsOwn = std::make_unique<AppState>()->DbfEndProgram;
    // The block runs in the child process, so neither the pointer to the local screen nor the
    // exchanged end function reaches the parent's state. The empty pattern accepts whatever the
    // child prints.
    EXPECT_EXIT(
        {
            SilentScreen silent;
            appState().UI = &silent;
            appState().DbfEndProgram = programsOwn;
            DbaseReportError(128);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(DbaseReaderTest, MissingFileGivesTheFileSystemCode)
{
    AppState& s = appState();
    // The names are set by hand because openTable would write the file first. The same failure is
    // then checked on both ways in: DbaseOpenFromState returns the code, OpenTable throws it.
    s.InFileName = dir.file("FEHLT.DBF");
    s.StructFileName = dir.file("FEHLT.stb");
    EXPECT_EQ(DbaseOpenFromState(), 1);
    EXPECT_EQ(s.DbfOpen, 0);
    EXPECT_EQ(s.DbfTable, nullptr);
    try {
        (void)dbase::OpenTable(dir.file("FEHLT.DBF"));
        ADD_FAILURE() << "a missing table opens";
    } catch (const dbase::TableError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_STREQ(error.what(), "Nicht gefunden");
    }
}

TEST_F(DbaseReaderTest, ReportWritesEveryDigitOfLongNumbers)
{
    DbfSpec spec;
    for (int i = 1; i <= 101; ++i)
        spec.fields.push_back({"F" + std::to_string(i), 'C', 2});
    spec.fields.back() = {"LANGERNAME", 'C', 200};
    openTable("VIELE.DBF", BuildDbf(spec));
    ASSERT_EQ(openCode, 0);
    const Lines lines = reportLines();
    // Six lines come before the fields, so field n stands at index 6 + n - 1. The number is padded
    // to two places and the name to fifteen; a third digit widens the line and is not cut off.
    EXPECT_EQ(lines[6 + 8], " 9             F9:    2");
    EXPECT_EQ(lines[6 + 99], "100           F100:    2");
    EXPECT_EQ(lines[6 + 100], "101     LANGERNAME:  200");
}

TEST_F(DbaseReaderTest, WideTablesShowTheirFirstSeventyFields)
{
    DbfSpec spec;
    std::vector<std::string> values;
    for (int i = 1; i <= 90; ++i) {
        spec.fields.push_back({"F" + std::to_string(i), 'N', 3});
        values.push_back(std::to_string(i));
    }
    spec.records = {DbfRecord(spec.fields, values)};
    openTable("BREIT.DBF", BuildDbf(spec));
    ASSERT_EQ(openCode, 0);
    // The table keeps all 90 fields; the limit of 70 applies to the rows of the split alone.
    EXPECT_EQ(appState().DbfTable->FieldCount, 90);
    const Lines shown = split(1);
    ASSERT_EQ(shown.size(), 70u);
    // The value 70 in a field of width 3, with its padding blank.
    EXPECT_EQ(shown.back(), "70 ");
    EXPECT_EQ(appState().DbfNames[70], "F70");
}

TEST_F(DbaseReaderTest, HeaderLengthsBeyondTheHeaderReadAreRefused)
{
    // 128 descriptors make a header of 32 + 128 x 32 + 1 = 4129 bytes, and 4130 is one more. 32768
    // and 65535 would turn negative if the two-byte length were read as signed.
    for (int length : {4130, 8000, 32767, 32768, 65535}) {
        SCOPED_TRACE(length);
        DbfSpec spec;
        spec.fields = SampleFields();
        spec.headerLength = length;
        spec.recordCount = 0;
        expectRefused(BuildDbf(spec), 128);
    }
}

TEST_F(DbaseReaderTest, BadInputIsRefusedWithItsMessage)
{
    const auto fields = SampleFields();
    struct Case {
        const char* what;
        DbfSpec spec;
        int code;
    };
    std::vector<Case> cases;
    {
        DbfSpec s;
        s.fields = fields;
        s.headerLength = 400;
        // Left unpadded, the file ends well before the 400 bytes its header claims.
        s.padHeader = false;
        cases.push_back({"header length beyond the file", s, 128});
    }
    // 0 and 2011 lie just outside the two limits; 60000 would be negative as a signed 16-bit
    // number.
    for (int length : {0, 2011, 60000}) {
        DbfSpec s;
        s.fields = fields;
        s.recordLength = length;
        cases.push_back({"record length outside 1 to 2010", s, 132});
    }
    {
        DbfSpec s;
        s.fields = fields;
        s.fields[1].kind = 'X';
        cases.push_back({"field type outside C, D, L, M, N", s, 129});
    }
    {
        DbfSpec s;
        s.fields = fields;
        s.terminator.reset();
        // The header ends right after the third descriptor, at 128 bytes, leaving no room for a
        // terminator.
        s.headerLength = 32 + 3 * 32;
        cases.push_back({"no terminator at all", s, 128});
    }
    {
        DbfSpec s;
        for (int i = 0; i < 300; ++i)
            s.fields.push_back({"F", 'C', 1});
        s.terminator.reset();
        // 128 descriptors fill these 4129 bytes up to the last one, so the scan must stop there
        // rather than run on through the other 172. The record length 301 is right for 300 fields
        // of width 1, which leaves the terminator as the one fault.
        s.headerLength = 4129;
        s.recordLength = 301;
        cases.push_back({"300 descriptors without terminator", s, 128});
    }
    {
        DbfSpec s;
        s.version = 2;
        s.fields = fields;
        s.recordLength = 0;
        cases.push_back({"version 2 with record length 0", s, 132});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(BuildDbf(c.spec), c.code);
    }
    DbfSpec whole;
    whole.fields = fields;
    expectRefused(BuildDbf(whole).substr(0, 20), 128);  // a truncated header
    expectRefused(std::string(), 128);
    // 520 bytes, one short of the 521 that a version 2 header takes.
    expectRefused(std::string(600, '\x02').substr(0, 520), 128);  // version 2 shorter than its header
}

TEST_F(DbaseReaderTest, RandomBytesNeverOpenAsATableByAccident)
{
    // A fixed seed, so a failing round comes back with the same bytes.
    std::mt19937 random(4711);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 5000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // The first byte goes round the three accepted versions, otherwise nearly every file would
        // fail at the version check and the deeper checks would see little. An empty file has no
        // first byte to set.
        if (!bytes.empty())
            bytes[0] = static_cast<char>("\x02\x03\x83"[round % 3]);
        openTable("R.DBF", bytes);
        AppState& s = appState();
        // Opening is allowed: random bytes may form a valid header. What counts then is that reads
        // end with a code and the record stays within RecBufSize. A count of zero or less skips
        // the loop.
        if (openCode == 0) {
            dbase::Record record;
            for (std::int32_t n = 1; n <= std::min(s.DbfTable->RecordCount, 5); ++n)
                if (dbase::ReadRecord(*s.DbfTable, n, record) != 0)
                    break;
            EXPECT_LE(record.Bytes.size(), std::size_t{RecBufSize});
        }
        DbaseCloseTable();
        s.DbfOpen = 0;
    }
}

// Shapes that real exporters write, which the reader takes as they are.
TEST_F(DbaseReaderTest, ExporterShapesThatAreRead)
{
    const auto fields = SampleFields();
    const std::string first = DbfRecord(fields, {"Eins", "1", "T"});
    const std::string second = DbfRecord(fields, {"Zwei", "2", "F"}, '\0');
    AppState& s = appState();

    DbfSpec lf;
    lf.fields = fields;
    lf.terminator = 0x0A;
    lf.records = {first};
    openTable("LF.DBF", BuildDbf(lf));
    ASSERT_EQ(openCode, 0) << "descriptors ended by a line feed";
    EXPECT_EQ(split(1)[0], "Eins      ");
    DbaseCloseTable();

    DbfSpec tail;
    tail.fields = fields;
    tail.records = {first, second};
    // Eight bytes follow the last record. The count comes from the header, so they do not turn
    // into records.
    tail.tail = "\x1A" + std::string(7, '?');
    openTable("TAIL.DBF", BuildDbf(tail));
    ASSERT_EQ(openCode, 0) << "end marker and junk after the last record";
    EXPECT_EQ(s.DbfTable->RecordCount, 2);
    EXPECT_EQ(split(2), (Lines{"Zwei      ", "2       ", "F"}));
    dbase::Record record;
    ASSERT_EQ(dbase::ReadRecord(*s.DbfTable, 2, record), 0);
    EXPECT_EQ(record.Bytes[0], 0) << "a deletion flag of 0x00 is kept as it is";
    EXPECT_FALSE(record.Deleted());
    DbaseCloseTable();

    DbfSpec empty;
    // A record here is its deletion flag and nothing more, the smallest length accepted.
    empty.recordLength = 1;
    empty.records = {"*", " "};
    openTable("LEER.DBF", BuildDbf(empty));
    ASSERT_EQ(openCode, 0) << "a table with no fields";
    EXPECT_EQ(s.DbfTable->FieldCount, 0);
    EXPECT_TRUE(split(2).empty());
    ASSERT_EQ(dbase::ReadRecord(*s.DbfTable, 2, record), 0);
    EXPECT_TRUE(record.Data().empty());
    DbaseCloseTable();
}

TEST_F(DbaseReaderTest, FieldWidthsThatDoNotAddUpToTheRecordLength)
{
    const auto fields = SampleFields();  // 19 bytes of data
    AppState& s = appState();
    DbfSpec shorter;
    shorter.fields = fields;
    // One flag and 12 data bytes for 19 bytes of fields: NAME takes 10, PREIS the remaining 2, and
    // AKTIV starts past the end and is empty.
    shorter.recordLength = 13;
    shorter.records = {" Kurzer Satz!", " Noch einer. "};
    openTable("KURZ.DBF", BuildDbf(shorter));
    ASSERT_EQ(openCode, 0);
    EXPECT_EQ(split(2), (Lines{"Noch einer", ". ", ""})) << "fields stop at the record's end";
    DbaseCloseTable();

    DbfSpec longer;
    longer.fields = fields;
    // Four bytes more than the fields cover. No field shows them, but Data still hands them out.
    longer.recordLength = 24;
    longer.records = {DbfRecord(fields, {"Lang", "5", "T"}) + "REST"};
    openTable("LANG.DBF", BuildDbf(longer));
    ASSERT_EQ(openCode, 0);
    EXPECT_EQ(split(1), (Lines{"Lang      ", "5       ", "T"}));
    dbase::Record record;
    ASSERT_EQ(dbase::ReadRecord(*s.DbfTable, 1, record), 0);
    EXPECT_EQ(text(record.Data()), "Lang      5       TREST");
}

TEST_F(DbaseReaderTest, Version2TableTakesItsCountFromTheHeader)
{
    const auto fields = SampleFields();
    DbfSpec spec;
    spec.version = 2;
    spec.fields = fields;
    spec.records = {DbfRecord(fields, {"Alt", "1", "T"}), DbfRecord(fields, {"Uralt", "2", "F"})};
    openTable("DB2.DBF", BuildDbf(spec));
    const AppState& s = appState();
    ASSERT_EQ(openCode, 0);
    // Fixed for version 2: 8 bytes, 32 descriptors of 16 and a terminator, however few fields are
    // in use.
    EXPECT_EQ(s.DbfTable->HeaderLength, 521);
    EXPECT_EQ(s.DbfTable->RecordCount, 2);
    EXPECT_EQ(s.DbfTable->Header[0], 2);
    EXPECT_EQ(s.DbfTable->Fields[1].Width, 8);
    EXPECT_EQ(s.DbfTable->Fields[1].Decimals, 2);
    EXPECT_EQ(split(2)[0], "Uralt     ");
}

TEST_F(DbaseReaderTest, NameWithoutZeroByteEndsWithItsArea)
{
    DbfSpec spec;
    // Eleven characters fill the name area completely, and the type byte follows at once. A reader
    // looking for a zero byte would take the C into the name.
    spec.fields = {{"ELFZEICHENX", 'C', 3}};
    openTable("NAME.DBF", BuildDbf(spec));
    ASSERT_EQ(openCode, 0);
    EXPECT_EQ(appState().DbfTable->Fields[0].Name, "ELFZEICHENX");
    EXPECT_EQ(appState().DbfTable->Fields[0].Kind, 'C');
}

TEST_F(DbaseReaderTest, CloseReleasesTheTable)
{
    openTable("A.DBF", sampleTable());
    AppState& s = appState();
    // A weak pointer does not keep the table alive, so its expiry proves that closing released the
    // last owner.
    const std::weak_ptr<dbase::Table> table = s.DbfTable;
    DbaseCloseTable();
    EXPECT_TRUE(table.expired()) << "closing drops the handle and its file";
    EXPECT_EQ(s.DbfOpen, 0);
    dbase::Table none;
    dbase::Record record;
    EXPECT_EQ(dbase::ReadRecord(none, 1, record), 4) << "a table never opened reads nothing";
}

} // namespace
