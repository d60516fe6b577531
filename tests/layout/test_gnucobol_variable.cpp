// GnuCOBOL as the oracle for variable records: a program compiled by cobc
// writes records whose OCCURS DEPENDING ON array takes only its elements'
// space (RECORD VARYING ... DEPENDING ON), with native binary (COMP-5)
// fields, and DISPLAYs them. Each record decoded as a variable record gives
// the table's values and agrees with the DISPLAY text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "layout/recorddecode.h"
#include "layouttest.h"
#include "support/commandoutput.h"
#include "support/tempdir.h"

using namespace layout;

namespace {

// CNT, N5 and U5 take 1 + 2 + 4 = 7 bytes, and an AV of six digits and a sign takes 4, so records
// run from 7 bytes with no element to 7 + 4 * 4 = 23 with four. The limits in the FD, the COMPUTE
// of REC-LEN and the byte positions in the test rest on these sizes.
const char* const Copybook =
    "       01  VREC.\n"
    "           05  CNT     PIC 9.\n"
    "           05  N5      PIC S9(4) COMP-5.\n"
    "           05  U5      PIC 9(9)  COMP-5.\n"
    "           05  ARR OCCURS 0 TO 4 TIMES DEPENDING ON CNT.\n"
    "               10  AV  PIC S9(5)V9 COMP-3.\n";

struct Row {
    const char* count;
    const char* n5;
    const char* u5;
    std::vector<const char*> amounts;  // the array's elements, as many as count says
};

// The rows make records of 15, 7, 23 and 11 bytes. The count has to equal the size of amounts,
// because REC-LEN comes from the first and the length the test expects from the second.
const Row Rows[] = {
    {"2", "-1234", "999999999", {"12.5", "-99999.9"}},
    {"0", "9999", "0", {}},
    {"4", "-9999", "1", {"0.0", "-0.1", "99999.9", "1.0"}},
    {"1", "0", "65536", {"-12345.6"}},
};

// The fields in record order, as the slots name them.
const char* const Slots[] = {"CNT", "N5", "U5", "AV_1", "AV_2", "AV_3", "AV_4"};

// VREC is copied in below the FD, so the MOVEs fill the file's record area directly. Each row sets
// CNT, N5, U5 and its counted elements anew, so no expected value is carried over from the row
// before.
std::string program()
{
    std::string text = "       IDENTIFICATION DIVISION.\n"
                       "       PROGRAM-ID. VARODO.\n"
                       "       ENVIRONMENT DIVISION.\n"
                       "       INPUT-OUTPUT SECTION.\n"
                       "       FILE-CONTROL.\n"
                       "           SELECT OUT-FILE ASSIGN TO \"var.dat\"\n"
                       "               ORGANIZATION IS SEQUENTIAL.\n"
                       "       DATA DIVISION.\n"
                       "       FILE SECTION.\n"
                       "       FD  OUT-FILE\n"
                       "           RECORD VARYING IN SIZE FROM 7 TO 23 CHARACTERS\n"
                       "           DEPENDING ON REC-LEN.\n"
                       "       COPY \"VREC.cpy\".\n"
                       "       WORKING-STORAGE SECTION.\n"
                       "       01  REC-LEN     PIC 9(4) COMP.\n"
                       "       PROCEDURE DIVISION.\n"
                       "           OPEN OUTPUT OUT-FILE.\n";
    for (const Row& row : Rows) {
        text += std::string("           MOVE ") + row.count + " TO CNT\n           MOVE " + row.n5 +
                " TO N5\n           MOVE " + row.u5 + " TO U5\n";
        for (std::size_t k = 0; k < row.amounts.size(); ++k)
            text += std::string("           MOVE ") + row.amounts[k] + " TO AV(" + std::to_string(k + 1) + ")\n";
        // REC-LEN has to be set after CNT and before the WRITE, which takes the record's length
        // from it: a CNT of 2 gives 15.
        text += "           COMPUTE REC-LEN = 7 + 4 * CNT\n"
                "           WRITE VREC\n"
                "           DISPLAY CNT \"|\" N5 \"|\" U5";
        // The elements displayed follow the row's own count, so a line has 3 + count cells: five
        // for the first row, three for the second.
        for (std::size_t k = 0; k < row.amounts.size(); ++k)
            text += "\n               \"|\" AV(" + std::to_string(k + 1) + ")";
        text += "\n";
    }
    return text + "           CLOSE OUT-FILE.\n           STOP RUN.\n";
}

std::string run(const std::string& command)
{
    return CommandOutput(command);
}

// A DISPLAY text of a number as a plain decimal, its sign in front.
std::string displayed(const std::string& text)
{
    std::string plain;
    for (const char c : text)
        if ((c >= '0' && c <= '9') || c == '.')
            plain += c;
    return (text.find('-') != std::string::npos ? "-" : "") + plain;
}

// GnuCOBOL's variable records: a big-endian payload length and two zero
// bytes before each record.
std::vector<std::string> records(const std::string& file)
{
    std::vector<std::string> out;
    // The step is the four header bytes plus the payload: 00 0F 00 00 and 15 bytes put the next
    // header at 19. A rest of fewer than four bytes ends the loop. For a length past the end
    // substr gives a shorter string, which the test's size check then refuses.
    for (std::size_t at = 0; at + 4 <= file.size();) {
        // The casts matter where char is signed: a length byte from 0x80 up would otherwise widen
        // to a negative number and spoil the result.
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(file[at]) << 8 |
                                                            static_cast<unsigned char>(file[at + 1]));
        out.push_back(file.substr(at + 4, length));
        at += 4 + length;
    }
    return out;
}

TEST(CobolOracleVariable, AnArrayTakesOnlyItsElementsAndNativeBinaryReadsBack)
{
    if (std::system("command -v cobc > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "cobc (GnuCOBOL) fehlt: der Vergleich mit GnuCOBOL entfällt";
    TempDir dir;
    dir.write("VREC.cpy", Copybook);
    dir.write("VARODO.cob", program());
    const std::string compiled = run("cd '" + dir.path() + "' && cobc -x VARODO.cob -o varodo 2>&1");
    // Whether cobc succeeded is judged by the program it leaves behind, because run() gives back
    // the output and not the exit status.
    ASSERT_EQ(std::system(("test -x '" + dir.path() + "/varodo'").c_str()), 0) << compiled;
    std::stringstream lines(run("cd '" + dir.path() + "' && ./varodo 2>/dev/null"));
    const std::vector<std::string> written = records(dir.read("var.dat"));
    ASSERT_EQ(written.size(), std::size(Rows));

    const FieldTable table = layouttest::Table(Copybook);
    RecordOptions options;
    options.decode.codePage = &layouttest::Ascii();
    options.decode.strictSign = true;
    RecordDecoder decoder(table, options);
    for (std::size_t r = 0; r < std::size(Rows); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        const Row& row = Rows[r];
        std::string record = written[r];
        // The exact size shows that unused elements take no space, and it makes sure that the
        // bytes reversed below exist.
        ASSERT_EQ(record.size(), 7 + 4 * row.amounts.size());
        // COMP-5 is the machine's own byte order: this machine's is
        // little-endian, a host's (what the decoder reads) big-endian.
        std::reverse(record.begin() + 1, record.begin() + 3);
        // Each binary field is turned within its own span: 65536 is stored as 00 00 01 00 and
        // becomes 00 01 00 00. CNT is a single byte and packed digits have no machine byte order,
        // so both stay as they are.
        std::reverse(record.begin() + 3, record.begin() + 7);
        // The record is passed with its own length and as variable: 15 bytes in the first row, not
        // the 23 of the longest.
        ASSERT_TRUE(decoder.decode({reinterpret_cast<const unsigned char*>(record.data()), record.size()}, true));
        EXPECT_TRUE(decoder.invalid().empty());
        // The row laid out flat in the order of Slots. It has 3 + count entries, so a slot index
        // from there on has no element in this record.
        std::vector<const char*> values{row.count, row.n5, row.u5};
        values.insert(values.end(), row.amounts.begin(), row.amounts.end());
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::vector<std::string> shown;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '|');)
            shown.push_back(cell);
        ASSERT_EQ(shown.size(), values.size()) << line;
        for (std::size_t f = 0; f < std::size(Slots); ++f) {
            SCOPED_TRACE(Slots[f]);
            // For a name the table lacks, find gives end() and slot becomes the size of slotNames,
            // so the range check has to come before the decoder is asked for the slot.
            const int slot = static_cast<int>(std::find(table.slotNames.begin(), table.slotNames.end(), Slots[f]) -
                                              table.slotNames.begin());
            ASSERT_LT(slot, table.slots);
            if (f >= values.size()) {
                EXPECT_EQ(decoder.slot(slot).state, FieldState::Missing);  // past the record's elements
                continue;
            }
            EXPECT_EQ(decoder.text(slot), values[f]);
            EXPECT_TRUE(SameDecimal(displayed(shown[f]), values[f])) << shown[f];
        }
    }
}

} // namespace
