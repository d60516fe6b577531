// zandor-convert --layout as a user runs it: every option on real files, the
// refusals with their messages, and nothing half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clirun.h"
#include "support/tempdir.h"

namespace {

// Writes small copybooks and data files into a temporary directory, runs the converter there
// through RunCli, and compares status, standard output and standard error with fixed texts. The
// first five tests share the copybook below, and four of them its records; the last two bring
// layouts and bytes of their own. Expected statuses are 0 for a finished run, 1 for a failure over
// a copybook, data or an existing output, and 2 for a refused command line. Files stay in the
// directory between the runs of a test, so the order of runs matters.
const char* const Sales =
    "       01  DTAR020.\n"
    "           03  DTAR020-KEYCODE-NO      PIC X(08).\n"
    "           03  DTAR020-STORE-NO        PIC S9(03)   COMP-3.\n"
    "           03  DTAR020-SALE-PRICE      PIC S9(9)V99 COMP-3.\n";

// Builds one 16-byte host record: 8 key bytes, 2 packed store bytes, 6 packed price bytes. The key
// may hold only digits and blanks: '6' becomes 0xF6 and a blank 0x40. Store and price are appended
// as given, so the caller must pass the right lengths.
std::string sale(const std::string& key, const std::string& store, const std::string& price)
{
    std::string out;
    for (const char c : key)
        out += c == ' ' ? '\x40' : static_cast<char>(0xF0 + (c - '0'));
    return out + store + price;
}

// The price needs its explicit length 6, as a plain literal would end at its first zero byte. 02
// 0C holds the digits 020 and a plus sign, so 20; the price digits end in 1900, which with two
// decimals is 19.00.
const std::string First = sale("69684558", "\x02\x0C", std::string("\x00\x00\x00\x01\x90\x0C", 6));
// A low half of D in the last byte makes a packed number negative: 99 9D is -999, and 05 0D at the
// end gives -0.50.
const std::string Second = sale("00000001", "\x99\x9D", std::string("\x00\x00\x00\x00\x05\x0D", 6));
// 40 40 is two EBCDIC blanks where the packed store number belongs. Key and price stay valid, so
// the record has exactly one invalid field.
const std::string Broken = sale("00000002", "\x40\x40", std::string("\x00\x00\x00\x00\x05\x0D", 6));

// The meaning of out depends on the test: expected standard output in WritesEachFormat, expected
// standard error in the table of refusals.
struct Row {
    std::vector<std::string> arguments;
    std::string out;
};

TEST(LayoutCli, WritesEachFormat)
{
    TempDir dir;
    dir.write("DTAR020.cpy", Sales);
    dir.write("sales.dat", First + Second);
    const Row rows[] = {
        {{"--format", "csv"}, "DTAR020-KEYCODE-NO,DTAR020-STORE-NO,DTAR020-SALE-PRICE\n69684558,20,19.00\n00000001,-999,-0.50\n"},
        {{"--format", "csv", "--csv-delimiter", ";", "--eol", "crlf"},
         "DTAR020-KEYCODE-NO;DTAR020-STORE-NO;DTAR020-SALE-PRICE\r\n69684558;20;19.00\r\n00000001;-999;-0.50\r\n"},
        {{},
         "{\"DTAR020-KEYCODE-NO\":\"69684558\",\"DTAR020-STORE-NO\":20,\"DTAR020-SALE-PRICE\":19.00}\n"
         "{\"DTAR020-KEYCODE-NO\":\"00000001\",\"DTAR020-STORE-NO\":-999,\"DTAR020-SALE-PRICE\":-0.50}\n"},
        {{"--format", "text"},
         "DTAR020-KEYCODE-NO DTAR020-STORE-NO DTAR020-SALE-PRICE\n"
         "69684558                         20              19.00\n"
         "00000001                       -999              -0.50\n"},
        {{"--format", "csv", "--where", "DTAR020-STORE-NO=-999"},
         "DTAR020-KEYCODE-NO,DTAR020-STORE-NO,DTAR020-SALE-PRICE\n00000001,-999,-0.50\n"},
        {{"--format", "csv", "-j", "3"}, "DTAR020-KEYCODE-NO,DTAR020-STORE-NO,DTAR020-SALE-PRICE\n69684558,20,19.00\n00000001,-999,-0.50\n"},
        {{"--format", "csv", "-f", "16"}, "DTAR020-KEYCODE-NO,DTAR020-STORE-NO,DTAR020-SALE-PRICE\n69684558,20,19.00\n00000001,-999,-0.50\n"},
    };
    for (const Row& row : rows) {
        // This -f carries no length, so the 16 bytes come from the layout and the 32-byte file
        // gives two records. The row with -f 16 names the same length itself and must give the
        // same output.
        std::vector<std::string> arguments{"--layout", "DTAR020.cpy", "-f"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        arguments.insert(arguments.end(), {"-o", "-", "sales.dat"});
        const CliResult result = RunCli(dir.path(), arguments);
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, row.out);
    }
    // The default name beside the input, and standard input to standard output.
    EXPECT_EQ(RunCli(dir.path(), {"--layout", "DTAR020.cpy", "--format", "csv", "sales.dat"}).status, 0);
    // 18 is the length of the first column name, so this checks only that the run made a CSV file
    // called sales.csv.
    EXPECT_EQ(dir.read("sales.csv").substr(0, 18), "DTAR020-KEYCODE-NO");
    const CliResult piped = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "--format", "csv", "-"}, First);
    EXPECT_EQ(piped.out, "DTAR020-KEYCODE-NO,DTAR020-STORE-NO,DTAR020-SALE-PRICE\n69684558,20,19.00\n");
}

TEST(LayoutCli, ListsTheLayout)
{
    TempDir dir;
    dir.write("DTAR020.cpy", Sales);
    const CliResult result = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "--layout-list"});
    EXPECT_EQ(result.status, 0);
    // Positions count from 1. Packed fields take half a byte per digit and one half for the sign:
    // S9(03) needs 2 bytes, S9(9)V99 with 11 digits needs 6, and 8 + 2 + 6 gives the record length
    // 16.
    EXPECT_EQ(result.out,
              "Stufe Name                 PIC      USAGE   Position Länge Anzahl\n"
              "01    DTAR020                                      1    16\n"
              "03      DTAR020-KEYCODE-NO X(08)    DISPLAY        1     8\n"
              "03      DTAR020-STORE-NO   S9(03)   COMP-3         9     2\n"
              "03      DTAR020-SALE-PRICE S9(9)V99 COMP-3        11     6\n"
              "Satzlänge: 16 Bytes\n");
}

TEST(LayoutCli, CountsInvalidFieldsAndStopsOnStrict)
{
    TempDir dir;
    dir.write("DTAR020.cpy", Sales);
    dir.write("sales.dat", First + Broken + Second);
    const CliResult counted = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "-f", "--format", "csv", "-o", "out.csv", "sales.dat"});
    EXPECT_EQ(counted.status, 0);
    // An invalid field does not fail the run: the count comes first, then the place. Position 9 is
    // the first byte after the 8-byte key.
    EXPECT_EQ(counted.err,
              "sales.dat: 1 ungültiges Feld\n"
              "sales.dat: Satz 2, Feld DTAR020-STORE-NO, Position 9, Bytes 40 40: Leerzeichen in gepacktem Feld\n");
    // The invalid number becomes an empty column, and the rest of the record is still written.
    EXPECT_NE(dir.read("out.csv").find("00000002,,-0.50\n"), std::string::npos);
    // --strict: status 1, and the older output stays as it was.
    dir.write("old.csv", "old");
    // Without --force the existing old.csv would itself be a reason for status 1, and the run
    // would prove nothing about --strict.
    const CliResult strict =
        RunCli(dir.path(), {"--layout", "DTAR020.cpy", "--strict", "--force", "-o", "old.csv", "sales.dat"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err,
              "sales.dat: --strict: Satz 2, Feld DTAR020-STORE-NO, Position 9, Bytes 40 40: Leerzeichen in gepacktem "
              "Feld; nichts geschrieben.\n");
    EXPECT_EQ(dir.read("old.csv"), "old");
    // The first record is valid and comes before the broken one, yet not even its line may reach
    // standard output.
    const CliResult strictOut = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "--strict", "-o", "-", "sales.dat"});
    EXPECT_EQ(strictOut.status, 1);
    EXPECT_EQ(strictOut.out, "");
}

TEST(LayoutCli, RefusesBadCopybooksAndOptionsWritingNothing)
{
    TempDir dir;
    dir.write("KUNDEN.cpy", "       01  KUNDE.\n           05  NAME.\n");
    dir.write("DTAR020.cpy", Sales);
    dir.write("sales.dat", First);
    const CliResult bad = RunCli(dir.path(), {"--layout", "KUNDEN.cpy", "sales.dat"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "sales.dat: KUNDEN.cpy: Zeile 2: PIC erwartet\n");
    // Here out holds the expected standard error. Each row must end with status 2, unlike the
    // broken copybook above with status 1.
    const Row usage[] = {
        {{"--format", "csv", "sales.dat"}, "zandor-convert: --format nur mit --layout (Hilfe: zandor-convert --help)\n"},
        {{"--layout", "DTAR020.cpy", "--format", "xml", "sales.dat"},
         "zandor-convert: --format xml: erwartet jsonl, csv oder text (Hilfe: zandor-convert --help)\n"},
        {{"--layout", "DTAR020.cpy", "--keep", "1-2", "sales.dat"},
         "zandor-convert: --layout und --keep schließen sich aus (Hilfe: zandor-convert --help)\n"},
        {{"--layout", "DTAR020.cpy", "--redefine", "X", "sales.dat"},
         "zandor-convert: --redefine X: erwartet GRUPPE=FELD:WERT[,WERT...] (Hilfe: zandor-convert --help)\n"},
    };
    for (const Row& row : usage) {
        const CliResult result = RunCli(dir.path(), row.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, row.out);
    }
    const CliResult codepage = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "--codepage", "999", "sales.dat"});
    EXPECT_EQ(codepage.status, 2);
    EXPECT_NE(codepage.err.find("--codepage 999: unbekannte Codepage"), std::string::npos);
    // Whether NOPE exists depends on the copybook, not on the form of the option, so this is
    // status 1 and not 2.
    const CliResult rule = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "--where", "NOPE=1", "sales.dat"});
    EXPECT_EQ(rule.status, 1);
    EXPECT_EQ(rule.err, "sales.dat: --where: Feld „NOPE“ nicht in der Satzbeschreibung\n");
    // This run must succeed first: it leaves sales.jsonl behind, which the next, identical run
    // then refuses to overwrite.
    EXPECT_EQ(RunCli(dir.path(), {"--layout", "DTAR020.cpy", "sales.dat"}).status, 0);
    const CliResult exists = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "sales.dat"});
    EXPECT_EQ(exists.status, 1);
    EXPECT_NE(exists.err.find("Datei existent! Nicht überschrieben (--force ersetzt sie)."), std::string::npos);
    // Only the three files written by the test and the output of the one successful run may be
    // left. A leftover of a refused run fails here under its name.
    for (const auto& [name, bytes] : FilesIn(dir.path()))
        EXPECT_TRUE(name == "KUNDEN.cpy" || name == "DTAR020.cpy" || name == "sales.dat" || name == "sales.jsonl") << name;
}

TEST(LayoutCli, TwoInputsWritingOneOutputAreRefusedFirst)
{
    TempDir dir;
    dir.write("DTAR020.cpy", Sales);
    dir.write("sales.dat", First);
    dir.write("sales.bin", Second);
    // Both inputs differ only in their extension, so both would go to sales.jsonl. The clash must
    // be found before the first one is written.
    const CliResult result = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "-f", "sales.dat", "sales.bin"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("sales.jsonl"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("sales.jsonl")));
    // Apart in --output-dir, each under its own name.
    std::filesystem::create_directory(dir.file("out"));
    const CliResult apart = RunCli(dir.path(), {"--layout", "DTAR020.cpy", "-f", "--format", "csv", "--output-dir", "out", "sales.dat"});
    EXPECT_EQ(apart.status, 0) << apart.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/sales.csv")));
}

TEST(LayoutCli, ReadsShortAndDescribedRecords)
{
    TempDir dir;
    // A record is 3 bytes plus 2 for each sale, so 3 to 9 bytes long, and SALE-COUNT tells how
    // many sales follow.
    dir.write("STORE.cpy",
              "01 STORE.\n 05 STORE-ID PIC X(2).\n 05 SALE-COUNT PIC 9.\n"
              " 05 SALE OCCURS 0 TO 3 TIMES DEPENDING ON SALE-COUNT.\n  10 AMOUNT PIC S9(3) COMP-3.\n");
    // Puts a 4-byte descriptor word before the data: the length, high byte first and counting the
    // word itself, then two zero bytes. 7 bytes of data get 00 0B 00 00. The same lambda also
    // wraps whole blocks below.
    const auto rdw = [](const std::string& data) {
        const std::size_t n = data.size() + 4;
        return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 0, 0} + data;
    };
    // AB, count 2, then 12 3C for 123 and 00 5D for -5. The length 7 keeps the zero byte inside
    // the literal.
    const std::string one("\xC1\xC2\xF2\x12\x3C\x00\x5D", 7);
    const std::string two = "\xC3\xC4\xF0";
    const std::string json =
        "{\"STORE-ID\":\"AB\",\"SALE-COUNT\":2,\"SALE\":[{\"AMOUNT\":123},{\"AMOUNT\":-5}]}\n"
        "{\"STORE-ID\":\"CD\",\"SALE-COUNT\":0,\"SALE\":[]}\n";
    dir.write("store.vb", rdw(one) + rdw(two));
    for (const char* jobs : {"1", "3"}) {
        const CliResult records = RunCli(dir.path(), {"--layout", "STORE.cpy", "--rdw", "-j", jobs, "-o", "-", "store.vb"});
        EXPECT_EQ(records.status, 0) << records.err;
        EXPECT_EQ(records.out, json);
    }
    // Delimited records of a PC file, on threads too.
    dir.write("store.txt", "AB1\x12\x3C\nCD0\n");
    const CliResult lines = RunCli(dir.path(), {"--layout", "STORE.cpy", "-v", "lf", "--codepage", "ascii", "-j", "2",
                                                "--format", "csv", "-o", "-", "store.txt"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    // CSV has columns for the maximum of three elements, and missing ones stay empty, so each row
    // keeps the same number of columns.
    EXPECT_EQ(lines.out, "STORE-ID,SALE-COUNT,AMOUNT_1,AMOUNT_2,AMOUNT_3\nAB,1,123,,\nCD,0,,,\n");
    const std::string block = rdw(one) + rdw(two);
    // The two records with their words take 11 + 7 = 18 bytes, so the block's own word says 22.
    dir.write("store.vbb", rdw(block));
    const CliResult blocks = RunCli(dir.path(), {"--layout", "STORE.cpy", "--bdw", "-o", "-", "store.vbb"});
    EXPECT_EQ(blocks.status, 0) << blocks.err;
    EXPECT_EQ(blocks.out, json);
    // A descriptor word that does not hold: refused, nothing written.
    dir.write("broken.vb", rdw(one) + std::string("\x00\x02\x00\x00", 4));
    const CliResult broken = RunCli(dir.path(), {"--layout", "STORE.cpy", "--rdw", "-o", "broken.jsonl", "broken.vb"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("broken.jsonl")));
    // A fixed file that the layout's length does not divide: the rest is a short record, and said.
    dir.write("store.dat", std::string("\xC1\xC2\xF1\x12\x3C\x00\x0C\x00\x0C" "\xC3\xC4", 11));
    const CliResult fixed = RunCli(dir.path(), {"--layout", "STORE.cpy", "-f", "--format", "csv", "-o", "-", "store.dat"});
    EXPECT_EQ(fixed.status, 0);
    EXPECT_EQ(fixed.out, "STORE-ID,SALE-COUNT,AMOUNT_1,AMOUNT_2,AMOUNT_3\nAB,1,123,,\nCD,,,,\n");
    EXPECT_EQ(fixed.err, "store.dat: letzter Satz kurz: 2 Bytes statt 9, als kurzer Satz gelesen\n");
    // --occurs shrink: in a fixed record the field after the array follows the elements the count gives.
    dir.write("TRAIL.cpy",
              "01 R.\n 05 N PIC 9.\n 05 A OCCURS 0 TO 3 TIMES DEPENDING ON N PIC S9(3) COMP-3.\n 05 T PIC X(2).\n");
    // The full record is 1 + 6 + 2 = 9 bytes and the count is 1. E9 E9, the letters ZZ, follow the
    // single element directly, while the last two bytes, where T lies with all three elements
    // present, are blanks. T therefore shows which placement was used.
    dir.write("trail.dat", std::string("\xF1\x12\x3C\xE9\xE9\x40\x40\x40\x40", 9));
    const CliResult kept = RunCli(dir.path(), {"--layout", "TRAIL.cpy", "-f", "--format", "csv", "-o", "-", "trail.dat"});
    EXPECT_EQ(kept.out, "N,A_1,A_2,A_3,T\n1,123,,,\n");
    const CliResult shrunk = RunCli(dir.path(), {"--layout", "TRAIL.cpy", "-f", "--occurs", "shrink", "--format", "csv",
                                                 "-o", "-", "trail.dat"});
    EXPECT_EQ(shrunk.out, "N,A_1,A_2,A_3,T\n1,123,,,ZZ\n");
}

TEST(LayoutCli, ChoosesRedefinesAndReadsPcFiles)
{
    TempDir dir;
    dir.write("CLIENT.cpy",
              "01 CLIENT.\n 05 SEGMENT-ID PIC X.\n 05 STATIC-DETAILS.\n  10 AMOUNT PIC S9(3).\n"
              " 05 CONTACTS REDEFINES STATIC-DETAILS.\n  10 PHONE PIC X(3).\n 05 RATE COMP-1.\n");
    // Both records are 8 bytes, and their three middle bytes are shared by the two redefining
    // groups. The closing brace is a zoned 0 with a minus sign, so 12} reads as -120. The floats
    // 3F C0 00 00 and 3F 80 00 00 are 1.5 and 1 in IEEE form, high byte first.
    dir.write("client.dat", std::string("C12}\x3F\xC0\x00\x00", 8) + std::string("PABC\x3F\x80\x00\x00", 8));
    // Each rule picks a group by the value of SEGMENT-ID: C or D selects STATIC-DETAILS, P selects
    // CONTACTS. The JSON then holds only the chosen group.
    const CliResult result = RunCli(dir.path(), {"--layout", "CLIENT.cpy", "-f", "--codepage", "ascii", "--float", "ieee",
                                                 "--redefine", "STATIC-DETAILS=SEGMENT-ID:C,D", "--redefine",
                                                 "CONTACTS=SEGMENT-ID:P", "-o", "-", "client.dat"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"SEGMENT-ID\":\"C\",\"STATIC-DETAILS\":{\"AMOUNT\":-120},\"RATE\":1.5}\n"
              "{\"SEGMENT-ID\":\"P\",\"CONTACTS\":{\"PHONE\":\"ABC\"},\"RATE\":1}\n");
    // Only the status is checked: the options are accepted together, but their effect on the
    // values is not compared.
    const CliResult trimmed = RunCli(dir.path(), {"--layout", "CLIENT.cpy", "-f", "--codepage", "ascii", "--trim", "none",
                                                  "--strict-sign", "--strict-binary", "--sync", "--format", "csv",
                                                  "-o", "-", "client.dat"});
    EXPECT_EQ(trimmed.status, 0) << trimmed.err;
}

} // namespace
