// Records decoded into columns against the record decoder, slot by slot,
// over random layouts, options and bytes: the same nulls, and each value
// the text the record decoder gives.
#include <gtest/gtest.h>

#include <charconv>
#include <random>

#include "layout/columndecode.h"
#include "layout/recorddecode.h"
#include "layouttest.h"

using namespace layout;

namespace {

// Two draws in three take a byte from the list, the third any of the 256 values. Evenly random
// bytes would seldom make a well-formed number, and the list alone would leave most values
// untried.
unsigned char someByte(std::mt19937& rng)
{
    static const unsigned char usual[] = {0x00, 0x01, 0x09, 0x12, 0x40, 0x20, 0x0C, 0x0D, 0x0F, 0x1C, 0x9D,
                                          0xF0, 0xF5, 0xF9, 0xC3, 0xD7, 0x30, 0x35, 0x39, 0x4B, 0xFF, 0x80};
    return rng() % 3 != 0 ? usual[rng() % sizeof usual] : static_cast<unsigned char>(rng());
}

// Gives the clauses of one elementary field, without name or level. The helper n(most) yields a
// length from 1 to most, so no picture has a zero repeat count, which ParsePicture refuses.
std::string somePicture(std::mt19937& rng)
{
    const auto n = [&](int most) { return std::to_string(1 + rng() % static_cast<unsigned>(most)); };
    switch (rng() % 15) {
    case 0: return "PIC X(" + n(5) + ")";
    // Up to 20 digits on purpose: a signed 64-bit integer, the type of a column's values, ends
    // within 19 digits, so the longer pictures test numbers that may not fit it.
    case 1: return "PIC 9(" + n(20) + ")";
    case 2: return "PIC S9(" + n(20) + ")";
    case 3: return "PIC S9(" + n(9) + ")V9(" + n(4) + ")";
    case 4: return "PIC S9(" + n(20) + ") COMP-3";
    case 5: return "PIC 9(" + n(19) + ") COMP-3";
    case 6: return "PIC S9(" + n(11) + ")V9(" + n(3) + ") COMP-3";
    // 4, 9 and 18 digits are the largest counts for binary fields of 2, 4 and 8 bytes, so each
    // width comes up.
    case 7: {
        static const char* const widths[] = {"4", "9", "18"};
        return std::string("PIC ") + (rng() % 2 ? "S" : "") + "9(" + widths[rng() % 3] + ") COMP";
    }
    case 8: return std::string("PIC 9(") + n(18) + ") COMP-5";
    case 9: return "PIC S9(5)V99 COMP";
    case 10: return rng() % 2 ? "COMP-1" : "COMP-2";
    case 11: return "PIC S9(3) SIGN LEADING" + std::string(rng() % 2 ? " SEPARATE" : "");
    case 12: return "PIC ZZ9.99";
    case 13: return "PIC 9(3) BLANK WHEN ZERO";
    default: return "PIC S9(" + n(4) + ")V9(" + n(2) + ") COMP-3 BLANK WHEN ZERO";
    }
}

// 1 to 6 entries under the record: fields, a field or group with OCCURS,
// a text field reading the last one again.
std::string someCopybook(std::mt19937& rng)
{
    // Names are F0, F1 and so on by position, which lets a REDEFINES name the entry just before
    // it. Each entry has at least one byte, so the record length is above zero, and the tests
    // below divide by it.
    std::string text = "01 R.\n";
    const int entries = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < entries; ++i) {
        const std::string name = "F" + std::to_string(i);
        switch (rng() % 5) {
        case 0:
            text += "   03 " + name + " OCCURS 2 " + somePicture(rng) + ".\n";
            break;
        case 1:
            text += "   03 " + name + " OCCURS 2.\n      05 " + name + "A " + somePicture(rng) + ".\n      05 " + name +
                    "B " + somePicture(rng) + ".\n";
            break;
        // The first entry has nothing before it to redefine and falls through to a plain field.
        // The redefining field is a single byte, no longer than what it lies over, so it does not
        // lengthen the record.
        case 2:
            if (i > 0) {
                text += "   03 " + name + " REDEFINES F" + std::to_string(i - 1) + " PIC X.\n";
                break;
            }
            [[fallthrough]];
        default:
            text += "   03 " + name + " " + somePicture(rng) + ".\n";
        }
    }
    return text;
}

// What a column holds at a row, as the record decoder's state and text.
std::pair<bool, std::string> cellText(const Column& c, std::size_t row, std::size_t& kept)
{
    switch (c.cells[row]) {
    case Cell::Null:
        return {false, ""};
    case Cell::NumberText:
    case Cell::Text:
        // One entry is used up per such cell. at() throws when the column has fewer entries than
        // cells that refer to them, so a mismatch ends the test instead of reading past the end.
        return {true, c.kept.at(kept++).text};
    case Cell::Value:
        break;
    }
    if (c.kind == ColumnKind::Text)
        return {true, std::string(c.textAt(row))};
    if (c.kind == ColumnKind::Integer || c.kind == ColumnKind::Decimal)
        return {true, ScaledText(c.values[row], c.scale)};
    // to_chars without a format writes the shortest text that reads back as the same number, at
    // most 24 characters for a double, so 40 are enough.
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, c.reals[row]).ptr;
    return {true, std::string(text, end)};
}

} // namespace

// Feeds each record to both decoders and stores the record decoder's answers by row and slot; the
// columns are compared after the last record, when they hold the whole round.
TEST(ColumnDecoder, HoldsWhatTheRecordDecoderGivesForRandomLayoutsAndBytes)
{
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated. An
    // added or removed draw changes the cases after it.
    std::mt19937 rng(23);
    for (int round = 0; round < 1500; ++round) {
        const std::string copybook = someCopybook(rng);
        const FieldTable table = layouttest::Table(copybook);
        RecordOptions options;
        options.decode.codePage = rng() % 2 != 0 ? &layouttest::Ebcdic037() : &layouttest::Ascii();
        options.decode.trim = static_cast<Trim>(rng() % 4);
        options.decode.strictSign = rng() % 2 != 0;
        options.decode.strictBinary = rng() % 2 != 0;
        options.decode.ieeeFloat = rng() % 2 != 0;
        ColumnDecoder columns(table, options, rng() % 4);
        RecordDecoder model(table, options);
        std::vector<std::vector<std::pair<bool, std::string>>> expected;
        const int records = static_cast<int>(rng() % 12);
        for (int r = 0; r < records; ++r) {
            // One record in four gets a random length from 0 to two bytes beyond the layout: with
            // a layout of 10 bytes, 0 to 12. That covers empty, cut-off and overlong records; the
            // others fit exactly.
            const std::size_t length =
                rng() % 4 == 0 ? rng() % (table.length + 3) : static_cast<std::size_t>(table.length);
            std::vector<unsigned char> record(length);
            for (unsigned char& b : record)
                b = someByte(rng);
            // The record decoder reads the same bytes next, so a change made by the column decoder
            // would falsify the expected values without showing up there.
            const auto before = record;
            ASSERT_TRUE(columns.decode(record, false));
            ASSERT_EQ(record, before);
            ASSERT_TRUE(model.decode(record, false));
            auto& row = expected.emplace_back();
            for (int slot = 0; slot < table.slots; ++slot) {
                const SlotValue& v = model.slot(slot);
                // Each state other than Number and Text counts as null. The text is copied into a
                // string of its own because the model goes on to decode the next record.
                const bool value = v.state == FieldState::Number || v.state == FieldState::Text;
                row.emplace_back(value, value ? std::string(model.text(slot)) : "");
            }
        }
        const auto& decoded = columns.columns();
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(table.slots));
        for (std::size_t slot = 0; slot < decoded.size(); ++slot) {
            const Column& c = decoded[slot];
            ASSERT_EQ(c.rows(), expected.size());
            std::size_t kept = 0, nulls = 0;
            for (std::size_t row = 0; row < c.rows(); ++row) {
                nulls += c.cells[row] == Cell::Null ? 1 : 0;
                ASSERT_EQ(cellText(c, row, kept), expected[row][slot])
                    << copybook << table.slotNames[slot] << " row " << row;
            }
            // Reading the rows must have used up the kept texts exactly; a leftover entry would
            // mean one was stored without a cell that refers to it.
            ASSERT_EQ(kept, c.kept.size());
            ASSERT_EQ(nulls, c.nulls);
        }
    }
}

// Full-length records one after another, their slots decoded in groups (as
// threads do it), give the columns record by record decoding gives.
TEST(ColumnDecoder, SlotGroupsGiveWhatRecordsGive)
{
    std::mt19937 rng(31);
    for (int round = 0; round < 800; ++round) {
        const std::string copybook = someCopybook(rng);
        const FieldTable table = layouttest::Table(copybook);
        RecordOptions options;
        options.decode.codePage = rng() % 2 != 0 ? &layouttest::Ebcdic037() : &layouttest::Ascii();
        options.decode.strictSign = rng() % 2 != 0;
        options.decode.strictBinary = rng() % 2 != 0;
        // Up to two bytes may follow the layout in each record, so the step from record to record
        // differs from the layout's length.
        const std::size_t length = static_cast<std::size_t>(table.length) + rng() % 3;
        std::vector<unsigned char> records(length * (rng() % 20));
        for (unsigned char& b : records)
            b = someByte(rng);
        ColumnDecoder byRecord(table, options), bySlots(table, options);
        // decodeSlots gets one record length for the whole piece, so the slots must lie at the
        // same place in each record. That holds here as someCopybook writes fixed OCCURS counts,
        // without DEPENDING ON.
        ASSERT_TRUE(bySlots.fixedPlaces());
        for (std::size_t at = 0; at < records.size(); at += length)
            byRecord.decode(std::span(records).subspan(at, length), false);
        // In two runs, as pieces of a file come, and the slots in random groups.
        const std::size_t half = records.size() / length / 2 * length;
        for (const auto piece : {std::span(records).first(half), std::span(records).subspan(half)}) {
            std::size_t slot = 0;
            while (slot < static_cast<std::size_t>(table.slots)) {
                // Groups of one to three slots, cut off at the last one. Each slot is decoded once
                // per piece, and the first piece is finished before the second, so rows are
                // appended in record order.
                const std::size_t end = std::min<std::size_t>(table.slots, slot + 1 + rng() % 3);
                bySlots.decodeSlots(piece, length, slot, end);
                slot = end;
            }
        }
        for (int slot = 0; slot < table.slots; ++slot) {
            const Column& a = byRecord.columns()[static_cast<std::size_t>(slot)];
            const Column& b = bySlots.columns()[static_cast<std::size_t>(slot)];
            ASSERT_EQ(a.rows(), b.rows()) << copybook;
            // Two counters, since each column has its own list of kept texts.
            std::size_t keptA = 0, keptB = 0;
            for (std::size_t row = 0; row < a.rows(); ++row)
                ASSERT_EQ(cellText(a, row, keptA), cellText(b, row, keptB)) << copybook << table.slotNames[slot] << row;
            ASSERT_EQ(a.nulls, b.nulls);
        }
    }
}

// A slot's column decoded apart, in runs of records cut anywhere, joined
// gives the column decodeSlots gives; the decoder's own columns stay empty.
TEST(ColumnDecoder, ColumnsDecodedApartInRunsJoinedGiveTheSlotsColumns)
{
    std::mt19937 rng(47);
    for (int round = 0; round < 500; ++round) {
        const std::string copybook = someCopybook(rng);
        const FieldTable table = layouttest::Table(copybook);
        RecordOptions options;
        options.decode.codePage = rng() % 2 != 0 ? &layouttest::Ebcdic037() : &layouttest::Ascii();
        options.decode.trim = static_cast<Trim>(rng() % 4);
        const std::size_t length = static_cast<std::size_t>(table.length) + rng() % 3;
        const std::size_t count = rng() % 30;
        std::vector<unsigned char> records(length * count);
        for (unsigned char& b : records)
            b = someByte(rng);
        ColumnDecoder bySlots(table, options), apart(table, options);
        bySlots.decodeSlots(records, length, 0, static_cast<std::size_t>(table.slots));
        for (std::size_t slot = 0; slot < static_cast<std::size_t>(table.slots); ++slot) {
            std::vector<std::pair<bool, std::string>> joined;
            std::size_t nulls = 0;
            // With no records the loop still runs once, so that an empty run is decoded too, and
            // the break below ends it. Otherwise it goes on until first reaches count.
            for (std::size_t first = 0; first < count || joined.empty();) {
                // A run has 0 to 6 records. An empty one leaves first where it was and the next
                // turn draws again; 10 records may be cut into 0-4, 4-4 and 4-10.
                const std::size_t end = std::min(count, first + rng() % 7);
                const Column run = apart.decodeColumn(std::span(records).subspan(first * length, (end - first) * length), length, slot);
                ASSERT_EQ(run.rows(), end - first);
                ASSERT_EQ(run.kind, bySlots.columns()[slot].kind);
                // Starts again for each run, because every returned column brings its own kept
                // texts.
                std::size_t kept = 0;
                for (std::size_t row = 0; row < run.rows(); ++row)
                    joined.push_back(cellText(run, row, kept));
                nulls += run.nulls;
                first = end;
                if (count == 0)
                    break;
            }
            const Column& whole = bySlots.columns()[slot];
            ASSERT_EQ(joined.size(), whole.rows()) << copybook;
            std::size_t kept = 0;
            for (std::size_t row = 0; row < whole.rows(); ++row)
                ASSERT_EQ(joined[row], cellText(whole, row, kept)) << copybook << table.slotNames[slot] << row;
            ASSERT_EQ(nulls, whole.nulls);
            // decodeColumn returns its result and leaves the decoder's own columns alone, so this
            // slot must still have no rows.
            ASSERT_EQ(apart.columns()[slot].rows(), 0u);
        }
    }
}

// The columns of records a --where rule leaves out hold nothing of them.
TEST(ColumnDecoder, LeavesOutWhatTheRulesLeaveOut)
{
    // K is one byte and N two, as three digits and a sign fill four half bytes. In the first
    // record 0xC1 is the letter A in code page 037 and 0x12 0x3D is -123.
    const FieldTable table = layouttest::Table("01 R. 03 K PIC X. 03 N PIC S9(3) COMP-3.");
    RecordOptions options;
    options.decode.codePage = &layouttest::Ebcdic037();
    options.where = {{"K", "A"}};
    ColumnDecoder columns(table, options);
    const std::vector<std::vector<unsigned char>> records = {{0xC1, 0x12, 0x3D}, {0xC2, 0x00, 0x1C}, {0xC1, 0x00, 0x4C}};
    std::vector<bool> kept;
    for (const auto& record : records)
        kept.push_back(columns.decode(record, false));
    EXPECT_EQ(kept, (std::vector<bool>{true, false, true}));
    // Slot 1 is N. The second record has B as its key, so its 1 is missing from the column
    // altogether, without a null in its place: three records give two values.
    EXPECT_EQ(columns.columns()[1].values, (std::vector<std::int64_t>{-123, 4}));
}
