// The field rows the field window lists: over random records they stay inside
// the record, show its own bytes, and give a value exactly where the decoder
// counted no invalid field.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout/recordfields.h"
#include "layouttest.h"

namespace {

using layout::FieldRow;

const char* const Copybook =
    "       01  REC.\n"
    "           05  NAME      PIC X(3).\n"
    "           05  AMOUNT    PIC S9(3)V99 COMP-3.\n"
    "           05  ZONED     PIC S9(3).\n"
    "           05  HALF      PIC 9(4) COMP.\n"
    "           05  N         PIC 9.\n"
    "           05  ITEMS     OCCURS 0 TO 3 TIMES DEPENDING ON N.\n"
    "               10  ITEM  PIC XX.\n";

// The same without the array: its fields lie at fixed places, which the decoder reads by a plan of its own.
const char* const FixedCopybook =
    "       01  REC.\n"
    "           05  NAME      PIC X(3).\n"
    "           05  AMOUNT    PIC S9(3)V99 COMP-3.\n"
    "           05  ZONED     PIC S9(3).\n"
    "           05  HALF      PIC 9(4) COMP.\n";

std::string hexOf(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t count)
{
    return layout::HexBytes(std::span(bytes).subspan(from, count));
}

class RecordFieldsProperty : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Layouts, RecordFieldsProperty, ::testing::Values(Copybook, FixedCopybook));

TEST_P(RecordFieldsProperty, RowsShowTheRecordsOwnBytesAndValuesOnlyWhereValid)
{
    const layout::FieldTable table = layouttest::Table(GetParam());
    layout::RecordOptions options;
    options.decode.codePage = &layouttest::Ebcdic037();
    layout::RecordDecoder decoder(table, options);
    std::mt19937 random(22);
    // Bytes a field of these types most often holds, so that valid values come up as often as invalid ones.
    const unsigned char common[] = {0x40, 0xF0, 0xF1, 0xF3, 0xC1, 0x12, 0x3C, 0x5D, 0x00, 0xD9};
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> record(random() % 22);
        for (unsigned char& b : record)
            b = random() % 4 ? common[random() % std::size(common)] : static_cast<unsigned char>(random());
        const std::vector<unsigned char> before = record;
        const bool variable = random() % 2;
        decoder.decode(record, variable);
        const std::vector<FieldRow> rows = layout::RecordFields(decoder, record);
        std::size_t invalid = 0;
        std::int64_t previousEnd = 0;
        for (const FieldRow& row : rows) {
            SCOPED_TRACE(row.name + " in round " + std::to_string(round));
            ASSERT_GE(row.offset, previousEnd);  // in record order, no two over the same bytes
            ASSERT_GT(row.length, 0);
            ASSERT_LE(row.offset + row.length, static_cast<std::int64_t>(record.size()));
            EXPECT_EQ(row.hex, hexOf(record, static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.length)));
            EXPECT_EQ(row.invalid, !row.reason.empty());
            if (row.invalid) {
                EXPECT_EQ(row.value, "");
            }
            invalid += row.invalid ? 1 : 0;
            previousEnd = row.offset + row.length;
        }
        EXPECT_EQ(invalid, decoder.invalid().size()) << "round " << round;
        EXPECT_EQ(record, before);
    }
}

TEST(RecordFieldsTest, FixedFieldsLieWhereTheTableSays)
{
    const layout::FieldTable table = layouttest::Table(Copybook);
    layout::RecordOptions options;
    options.decode.codePage = &layouttest::Ebcdic037();
    layout::RecordDecoder decoder(table, options);
    // "ABC", packed -123.45, zoned +123, binary 7, a count of 2 and its two items.
    const std::vector<unsigned char> record{0xC1, 0xC2, 0xC3, 0x12, 0x34, 0x5D, 0xF1, 0xF2, 0xC3, 0x00,
                                            0x07, 0xF2, 0xC1, 0xC1, 0xC2, 0xC2};
    decoder.decode(record, true);
    const std::vector<FieldRow> rows = layout::RecordFields(decoder, record);
    struct Want {
        const char* name;
        std::int64_t offset, length;
        const char* value;
    };
    const Want want[] = {{"NAME", 0, 3, "ABC"}, {"AMOUNT", 3, 3, "-123.45"}, {"ZONED", 6, 3, "123"},
                         {"HALF", 9, 2, "7"},   {"N", 11, 1, "2"},         {"ITEM_1", 12, 2, "AA"},
                         {"ITEM_2", 14, 2, "BB"}};
    ASSERT_EQ(rows.size(), std::size(want));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, want[i].name);
        EXPECT_EQ(rows[i].offset, want[i].offset) << want[i].name;
        EXPECT_EQ(rows[i].length, want[i].length) << want[i].name;
        EXPECT_EQ(rows[i].value, want[i].value) << want[i].name;
        EXPECT_FALSE(rows[i].invalid) << want[i].name;
    }
}

} // namespace
