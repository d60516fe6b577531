// What the reader shows of a table agrees with dbfread, an established
// dBase reader, on the same file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbasefromstate.h"
#include "dbase/dbasereader.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "state/appstate.h"
#include "support/commandoutput.h"

namespace {

using Lines = std::vector<std::string>;

// The path is built from the data directory that the build passes in, so the script is found from
// any working directory.
const std::string Peer = std::string(ZANDOR_DATA_DIR) + "/../bench/dbfread_peer.py";

// The output of a command, as lines.
Lines commandLines(const std::string& command)
{
    Lines lines;
    const std::string text = CommandOutput(command);
    std::size_t start = 0;
    // Only text ended by a newline becomes a line: "a\nb\n" gives two entries, with no empty one
    // after the last break.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Hex keeps zero bytes and umlauts intact in a line of text, so both sides can be compared as
// plain strings.
std::string hex(const std::string& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string text;
    // The bytes are taken as unsigned because 0xFC in a signed char would be negative and index
    // outside the digits; here it gives "fc".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// A table of the field kinds exporters write most, with umlauts of the
// Windows character set, zero bytes inside values and deleted records.
DbfSpec mixedTable(int records)
{
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 20},  {"ORT", 'C', 12},     {"PLZ", 'N', 5},   {"BETRAG", 'N', 10, 2},
                   {"DATUM", 'D', 8},  {"BEZAHLT", 'L', 1},  {"NOTIZ", 'C', 40}};
    std::mt19937 random(1996);
    const std::vector<std::string> names = {"M\xfcller", "Gr\xf6\xdf" "e", "Stra\xdf" "er", "\xc4rger", "Li"};
    for (int i = 0; i < records; ++i) {
        // Lengths run from 0 to 39, so a note always fits its 40-byte field; an empty one has no
        // middle to put a zero byte in.
        std::string note(random() % 40, 'x');
        if (!note.empty() && i % 4 == 1)
            note[note.size() / 2] = '\0';
        // The values stand in the order of spec.fields.
        const std::vector<std::string> values = {
            names[random() % names.size()] + std::to_string(i), "Ort" + std::to_string(random() % 1000),
            std::to_string(10000 + random() % 89999), std::to_string(random() % 100000) + ".25",
            "199" + std::to_string(random() % 10) + "0" + std::to_string(1 + random() % 9) + "15",
            i % 3 == 0 ? "T" : "F", note};
        // Records with i = 2, 7, 12 and so on are marked deleted, 12 of the 60.
        spec.records.push_back(DbfRecord(spec.fields, values, i % 5 == 2 ? '*' : ' '));
    }
    return spec;
}

class DbfOracleTest : public DbaseTest {};

TEST_F(DbfOracleTest, FieldValuesAgreeWithDbfread)
{
    openTable("MIX.DBF", BuildDbf(mixedTable(60)));
    AppState& s = appState();
    ASSERT_EQ(openCode, 0);

    Lines live;
    Lines deleted;
    for (std::int32_t n = 1; n <= s.DbfTable->RecordCount; ++n) {
        // DbaseSplitRecord takes no record number, so the position must be set before the call.
        s.DbfTable->Position = n;
        DbaseSplitRecord();
        dbase::Record record;
        ASSERT_EQ(dbase::ReadRecord(*s.DbfTable, n, record), 0);
        std::string line = record.Deleted() ? "D" : "L";
        for (int i = 1; i <= s.DbfRowCount; ++i)
            line += "|" + hex(s.DbfValues[static_cast<std::size_t>(i)].str());
        (record.Deleted() ? deleted : live).push_back(line);
    }
    // Live records come first and deleted ones after them, each group in file order, to match the
    // order of the script's output.
    Lines ours = live;
    ours.insert(ours.end(), deleted.begin(), deleted.end());

    const Lines theirs = commandLines("/usr/bin/python3 " + Peer + " values " + s.DbfTable->Name);
    // A script that fails prints too few lines, so the count is checked before the contents.
    ASSERT_EQ(theirs.size(), 60u) << "python3-dbfread must be installed";
    EXPECT_EQ(ours, theirs);
}

} // namespace
