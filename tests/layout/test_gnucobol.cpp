// GnuCOBOL as the oracle: a COBOL program compiled by cobc writes records
// from a table of known values (the extremes among them) and DISPLAYs its
// fields; decoded through the same copybook, the records give exactly the
// table's values, and the numbers agree with the DISPLAY text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "layout/recorddecode.h"
#include "layouttest.h"
#include "support/commandoutput.h"
#include "support/tempdir.h"

using namespace layout;

namespace {

// P1-X lets the program put raw bytes into P1, and BODY and BODY-NUM share four bytes whose
// reading depends on KIND. With all three elements of ARR the fields take
// 5+3+20+6+4+7+4+2+4+8+4+1+4+1+6 = 79 bytes, a length that OUT-REC and the test repeat. P38, for
// example, has 38 digits and a sign, 39 half bytes rounded up to 20 bytes.
const char* const Copybook =
    "       01  REC.\n"
    "           05  P1          PIC S9(7)V99 COMP-3.\n"
    "           05  P1-X        REDEFINES P1 PIC X(5).\n"
    "           05  P2          PIC 9(5)     COMP-3.\n"
    "           05  P38         PIC S9(38)   COMP-3.\n"
    "           05  Z1          PIC S9(5)V9.\n"
    "           05  Z2          PIC S9(4)    SIGN LEADING.\n"
    "           05  SS          PIC S9(4)V99 SIGN TRAILING SEPARATE.\n"
    "           05  SL          PIC S9(3)    SIGN LEADING SEPARATE.\n"
    "           05  B2          PIC S9(4)    COMP.\n"
    "           05  B4          PIC S9(9)    BINARY.\n"
    "           05  B8          PIC S9(18)   COMP.\n"
    "           05  U4          PIC 9(9)     COMP.\n"
    "           05  KIND        PIC X.\n"
    "           05  BODY        PIC X(4).\n"
    "           05  BODY-NUM    REDEFINES BODY PIC S9(7) COMP-3.\n"
    "           05  CNT         PIC 9.\n"
    "           05  ARR OCCURS 0 TO 3 TIMES DEPENDING ON CNT.\n"
    "               10  AV      PIC S9(3)    COMP-3.\n";

// The fields the program fills, in record order, as MOVE targets.
const char* const Targets[] = {"P1", "P2", "P38", "Z1", "Z2", "SS", "SL", "B2", "B4", "B8", "U4", "KIND", "BODY", "CNT",
                               "AV(1)", "AV(2)", "AV(3)"};
// Targets, both arrays of Row and slotNames in the test run in step by index, with BODY at 12. A
// new field needs an entry at the same place in all of them, since a cell left out at the end
// becomes a null pointer, which std::string cannot take. It also changes the DISPLAY list, the 79
// bytes and the 18 cells.
constexpr std::size_t FieldCount = std::size(Targets);

struct Row {
    // What the program MOVEs (a COBOL literal; empty: nothing), and the value
    // the decoding must give (empty: not written).
    const char* move[FieldCount];
    const char* value[FieldCount];
};

const std::string Nines38(38, '9');

// For KIND N the BODY move stays empty, because program() fills BODY-NUM from the value instead.
// That number must not pack into a bar or a line break, as BODY's raw bytes are displayed too:
// -1234567 gives 12 34 56 7D, while +1234567 would end in 7C, the ASCII bar, and add a cell to the
// line.
const Row Rows[] = {
    {{"19.00", "12345", "99999999999999999999999999999999999999", "-12345.6", "-9999", "1234.56", "-999", "-9999",
      "999999999", "-999999999999999999", "999999999", "\"N\"", "", "3", "1", "-2", "999"},
     {"19.00", "12345", "99999999999999999999999999999999999999", "-12345.6", "-9999", "1234.56", "-999", "-9999",
      "999999999", "-999999999999999999", "999999999", "N", "-1234567", "3", "1", "-2", "999"}},
    {{"", "0", "-99999999999999999999999999999999999999", "0", "0", "-0.01", "0", "0", "-1", "1", "0", "\"T\"",
      "\"ABCD\"", "0", "", "", ""},
     {"0.00", "0", "-99999999999999999999999999999999999999", "0.0", "0", "-0.01", "0", "0", "-1", "1", "0", "T", "ABCD",
      "0", "", "", ""}},
    {{"-0.01", "1", "-1", "99999.9", "1", "-9999.99", "999", "9999", "-999999999", "999999999999999999", "1", "\"N\"",
      "", "1", "-999", "", ""},
     {"-0.01", "1", "-1", "99999.9", "1", "-9999.99", "999", "9999", "-999999999", "999999999999999999", "1", "N", "0",
      "1", "-999", "", ""}},
};

// Unrolls the table into straight-line COBOL: MOVEs, one WRITE and one DISPLAY for each row. REC
// is not cleared between rows, so a field without a MOVE keeps the bytes of the row before; in the
// second row that holds for AV(1) to AV(3), which lie past its CNT of 0.
std::string program()
{
    std::string text =
        "       IDENTIFICATION DIVISION.\n"
        "       PROGRAM-ID. ORACLE.\n"
        "       ENVIRONMENT DIVISION.\n"
        "       INPUT-OUTPUT SECTION.\n"
        "       FILE-CONTROL.\n"
        "           SELECT OUT-FILE ASSIGN TO \"oracle.dat\"\n"
        "               ORGANIZATION IS SEQUENTIAL.\n"
        "       DATA DIVISION.\n"
        "       FILE SECTION.\n"
        "       FD  OUT-FILE.\n"
        "       01  OUT-REC     PIC X(79).\n"
        "       WORKING-STORAGE SECTION.\n"
        "       COPY \"REC.cpy\".\n"
        "       PROCEDURE DIVISION.\n"
        "           OPEN OUTPUT OUT-FILE.\n";
    for (std::size_t r = 0; r < std::size(Rows); ++r) {
        for (std::size_t f = 0; f < FieldCount; ++f) {
            std::string literal = Rows[r].move[f];
            if (literal.empty())
                continue;
            // CNT stands before AV in Targets, so the count is set before the elements that depend
            // on it are filled.
            text += "           MOVE " + literal + "\n               TO " + Targets[f] + "\n";
        }
        // P1 has no literal in this row. Going through P1-X stores the bytes 00 00 00 00 0D as
        // they are, zero digits with the sign D for minus, and the table expects a plain 0.00 from
        // the decoder.
        if (r == 1)
            text += "           MOVE X\"000000000D\" TO P1-X\n";  // minus zero, as a host may write it
        if (std::string(Rows[r].value[12]) != "ABCD")
            text += "           MOVE " + std::string(Rows[r].value[12]) + " TO BODY-NUM\n";
        // OUT-REC is fixed at 79 characters, so a record takes 79 bytes in the file whatever CNT
        // says. The DISPLAY shows BODY and BODY-NUM both, which makes 18 cells for 17 targets.
        text += "           WRITE OUT-REC FROM REC\n"
                "           DISPLAY P1 \"|\" P2 \"|\" P38 \"|\" Z1 \"|\" Z2 \"|\" SS \"|\" SL \"|\"\n"
                "               B2 \"|\" B4 \"|\" B8 \"|\" U4 \"|\" KIND \"|\" BODY \"|\"\n"
                "               BODY-NUM \"|\" CNT \"|\" AV(1) \"|\" AV(2) \"|\" AV(3)\n";
    }
    text += "           CLOSE OUT-FILE.\n           STOP RUN.\n";
    return text;
}

// getline gives an empty cell between two bars but none after a final bar, so the caller checks
// the number of cells before it indexes them.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '|');)
        cells.push_back(cell);
    return cells;
}

// A DISPLAY text of a number as a plain decimal: its sign, wherever it stands, in front.
std::string displayed(std::string text)
{
    bool negative = false;
    std::string plain;
    for (const char c : text) {
        if (c == '-')
            negative = true;
        else if ((c >= '0' && c <= '9') || c == '.')
            plain += c;
    }
    // A trailing sign such as in 0000.01- becomes -0000.01, and a plus is dropped. Leading zeros
    // stay, so the result has to be compared as a number and not as text.
    return (negative ? "-" : "") + plain;
}

std::string run(const std::string& command)
{
    return CommandOutput(command);
}

class CobolOracle : public ::testing::TestWithParam<const char*> {};

TEST_P(CobolOracle, DecodingGivesTheTableAndTheDisplay)
{
    if (std::system("command -v cobc > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "cobc (GnuCOBOL) fehlt: der Vergleich mit GnuCOBOL entfällt";
    TempDir dir;
    dir.write("REC.cpy", Copybook);
    dir.write("ORACLE.cob", program());
    // The binary sizes give S9(4), S9(9) and S9(18) two, four and eight bytes, on which the 79
    // depends. The sign option decides how the sign is merged into the last digit of Z1 and the
    // first of Z2; SS and SL have a byte of their own for it.
    const std::string compile = "cd '" + dir.path() + "' && cobc -x -fbinary-size=2-4-8 -fsign=" + GetParam() +
                                " ORACLE.cob -o oracle 2>&1";
    const std::string compiled = run(compile);
    ASSERT_EQ(std::system(("test -x '" + dir.path() + "/oracle'").c_str()), 0) << compiled;
    const std::string display = run("cd '" + dir.path() + "' && ./oracle 2>/dev/null");
    const std::string bytes = dir.read("oracle.dat");

    const FieldTable table = layouttest::Table(Copybook);
    ASSERT_EQ(table.length, 79);
    // A sequential file of fixed records has nothing between them: three rows make 237 bytes, and
    // row r starts at 79 * r.
    ASSERT_EQ(bytes.size(), 79 * std::size(Rows));
    RecordOptions options;
    options.decode.codePage = &layouttest::Ascii();
    options.decode.strictSign = true;
    options.decode.strictBinary = true;
    options.redefines = {{"BODY", "KIND", {"T"}}, {"BODY-NUM", "KIND", {"N"}}};
    RecordDecoder decoder(table, options);
    std::stringstream lines(display);
    // The slot of each field the table names.
    const char* const slotNames[] = {"P1", "P2", "P38", "Z1", "Z2", "SS", "SL", "B2", "B4", "B8", "U4", "KIND",
                                     "BODY", "CNT", "AV_1", "AV_2", "AV_3"};
    for (std::size_t r = 0; r < std::size(Rows); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        const auto* record = reinterpret_cast<const unsigned char*>(bytes.data()) + 79 * r;
        ASSERT_TRUE(decoder.decode({record, 79}, false));
        EXPECT_TRUE(decoder.invalid().empty());
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        const std::vector<std::string> shown = split(line);
        ASSERT_EQ(shown.size(), 18u) << line;
        for (std::size_t f = 0; f < FieldCount; ++f) {
            std::string name = slotNames[f];
            const char* value = Rows[r].value[f];
            if (name == "BODY" && std::string(value) != "ABCD")
                name = "BODY-NUM";
            const auto at = std::find(table.slotNames.begin(), table.slotNames.end(), name);
            ASSERT_NE(at, table.slotNames.end()) << name;
            const int slot = static_cast<int>(at - table.slotNames.begin());
            SCOPED_TRACE(name);
            // An empty value stands for an element past CNT. DISPLAY prints all three AV
            // regardless, so its cell is not compared here.
            if (!*value) {
                EXPECT_EQ(decoder.slot(slot).state, FieldState::Missing);
                continue;
            }
            EXPECT_EQ(decoder.text(slot), value);
            // DISPLAY shows BODY-NUM after BODY: one cell further on.
            const std::string& cell = shown[f + (name == "BODY-NUM" || f > 12 ? 1 : 0)];
            if (decoder.slot(slot).state == FieldState::Number)
                EXPECT_TRUE(SameDecimal(displayed(cell), value)) << cell;
            else
                EXPECT_EQ(cell, value);
        }
    }
}

// The whole comparison runs once for each way of merging a sign into a zoned digit. The decoder's
// options stay the same, so one setting has to read both.
INSTANTIATE_TEST_SUITE_P(Signs, CobolOracle, ::testing::Values("EBCDIC", "ASCII"));

} // namespace
