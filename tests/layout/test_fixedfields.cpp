// Fields at fixed places decoded straight into the line, against the general
// decoder as the model, over random layouts (pictures, usages, signs, scales,
// trims, code pages, REDEFINES, arrays) and random record bytes, valid and not.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "layout/fixedfields.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "layouttest.h"
#include "platform/orderedpipeline.h"

namespace {

std::string digitsOf(std::mt19937& rng, int most)
{
    // Gives 1 to most and never 0, as a repeat count of 0 makes no valid picture or array.
    return std::to_string(1 + rng() % static_cast<unsigned>(most));
}

// One elementary entry's picture and usage, of every kind the decoder reads.
std::string randomEntry(std::mt19937& rng)
{
    const std::string sign = rng() % 2 ? "S" : "";
    // A third of the entries have no decimals, the others one to three.
    const std::string scale = rng() % 3 == 0 ? "" : "V" + std::string(1 + rng() % 3, '9');
    switch (rng() % 12) {
    case 0:
        return "PIC X(" + digitsOf(rng, 12) + ")";
    case 1:
        return "PIC A(" + digitsOf(rng, 4) + ")";
    case 2:
    case 3:
    case 4:  // packed, the kind most records hold: short ones and long ones
        // Two thirds of these have at most 15 digits before the point, the rest up to 31. With
        // three decimals the longest reaches 34 digits, too many for a 64-bit integer.
        return "PIC " + sign + "9(" + digitsOf(rng, rng() % 3 ? 15 : 31) + ")" + scale + " COMP-3";
    case 5:
        // Each P stands for a zero that is not stored, so the stored digits 12 mean 12000.
        return "PIC " + sign + "9(" + digitsOf(rng, 5) + ")PPP COMP-3";
    case 6:
        return "PIC " + sign + "9(" + digitsOf(rng, 9) + ")" + scale;
    case 7:
        return "PIC S9(" + digitsOf(rng, 6) + ")" + scale + (rng() % 2 ? " SIGN LEADING" : " SIGN TRAILING") +
               (rng() % 2 ? " SEPARATE" : "");
    case 8:
        return "PIC " + sign + "9(" + digitsOf(rng, 18) + ")" + (rng() % 2 ? " COMP" : " COMP-5");
    case 9:
        return rng() % 2 ? "COMP-1" : "COMP-2";
    case 10:
        return rng() % 2 ? "PIC ZZ9.99" : "PIC -(4)9";
    default:
        // Here the two P stand directly after the point, so the stored digits 12 mean 0.0012.
        return "PIC " + sign + "VPP9(" + digitsOf(rng, 3) + ") COMP-3";
    }
}

std::string randomCopybook(std::mt19937& rng)
{
    std::string book = "       01  R.\n";
    const int fields = 1 + static_cast<int>(rng() % 6);
    // REDEFINES has to name the entry directly before it, so this must be brought up to date at
    // the end of each turn.
    bool plainBefore = false;  // the entry before can be redefined
    for (int i = 0; i < fields; ++i) {
        const std::string name = "           05  F" + std::to_string(i);
        const unsigned shape = rng() % 8;
        // Only these shapes count as a target for REDEFINES. Arrays and redefinitions are ruled
        // out, and a FILLER has no name to refer to.
        const bool plain = shape > 2;
        if (shape == 0) {
            book += name + " " + randomEntry(rng) + " OCCURS " + digitsOf(rng, 3) + " TIMES.\n";
        } else if (shape == 1 && plainBefore) {
            book += name + " REDEFINES F" + std::to_string(i - 1) + ".\n";
            // The redefining group is a single byte, so it is not longer than the entry it
            // overlays and leaves the record length unchanged.
            book += "              10  G" + std::to_string(i) + " PIC X(1).\n";
        } else if (shape == 2) {
            // A layout can consist of nothing but FILLER and then has no slot to write, a case the
            // tests below have to allow for.
            book += "           05  FILLER PIC X(" + digitsOf(rng, 3) + ").\n";
        } else {
            book += name + " " + randomEntry(rng) + ".\n";
        }
        plainBefore = plain;
    }
    return book;
}

// Bytes a field of that usage mostly holds, now and then something else.
void fillField(std::mt19937& rng, const layout::Field& f, bool ebcdic, unsigned char* at)
{
    const auto size = static_cast<std::size_t>(f.size);
    // Decided once per field, so one field in six is random throughout, while the others keep to
    // bytes that suit their usage.
    const bool wild = rng() % 6 == 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Binary and floating point fields keep this random byte, since every bit pattern is
        // possible in them.
        unsigned char b = static_cast<unsigned char>(rng());
        if (!wild && f.item.usage == layout::Usage::Packed) {
            const unsigned signs[] = {0xC, 0xD, 0xF, 0xA, 0xB, 0xE};
            // In a packed field only the low half of the last byte is the sign; all other halves
            // are digits. A field of 2 bytes gets three digits and a sign.
            const unsigned low = i + 1 == size ? signs[rng() % 6] : rng() % 10;
            // A third of the high halves are forced to zero, which makes zeros in front, and an
            // empty spare half in fields with an even digit count, more frequent.
            b = static_cast<unsigned char>((rng() % 3 == 0 ? 0 : rng() % 10) << 4 | low);
        } else if (!wild && f.item.usage == layout::Usage::Display) {
            const unsigned char common[] = {'0', '5', '9', ' ', 'A', '-', '.', ',', '"'};
            const unsigned char host[] = {0xF0, 0xF5, 0xF9, 0x40, 0xC1, 0xD2, 0x60, 0x4B, 0x6B, 0x7F, 0x00};
            b = ebcdic ? host[rng() % std::size(host)] : common[rng() % std::size(common)];
        }
        at[i] = b;
    }
}

// One drawn layout with its options. Both ways of decoding are built from the same Case, so a
// difference between them comes from the decoding and not from the settings.
struct Case {
    layout::FieldTable table;
    layout::RecordOptions options;
    layout::WriterOptions writing;
};

Case randomCase(std::mt19937& rng)
{
    Case c{layouttest::Table(randomCopybook(rng)), {}, {}};
    const char* pages[] = {"037", "273", "1047", "ascii", "cp1252"};
    c.options.decode.codePage = platform::findCodePage(pages[rng() % std::size(pages)]);
    const layout::Trim trims[] = {layout::Trim::None, layout::Trim::Left, layout::Trim::Right, layout::Trim::Both};
    c.options.decode.trim = trims[rng() % 4];
    c.options.decode.strictSign = rng() % 2 == 0;
    c.options.decode.strictBinary = rng() % 2 == 0;
    c.options.decode.ieeeFloat = rng() % 2 == 0;
    c.writing.format = rng() % 4 == 0 ? layout::OutputFormat::Jsonl : layout::OutputFormat::Csv;
    // Indexes the string literal to pick one of its four delimiters. The modulus must match their
    // number, or the terminating NUL could be chosen.
    c.writing.csvDelimiter = ",;\t|"[rng() % 4];
    c.writing.eol = rng() % 2 ? "\n" : "\r\n";
    return c;
}

std::string randomRecord(std::mt19937& rng, const layout::RecordDecoder& decoder)
{
    const layout::FieldTable& table = decoder.table();
    // Blanks come first because FILLER bytes belong to no planned field and would otherwise stay
    // unset.
    std::string bytes(static_cast<std::size_t>(table.length), ' ');
    auto* at = reinterpret_cast<unsigned char*>(bytes.data());
    // Fields that share bytes through REDEFINES are filled one after the other, so the later one
    // overwrites the earlier. The earlier field may then hold bytes foreign to its usage, which is
    // a welcome test case.
    for (const layout::PlacedField& placed : decoder.fixedPlan())
        fillField(rng, table.fields[static_cast<std::size_t>(placed.field)], decoder.options().decode.codePage->ebcdic(),
                  at + placed.offset);
    // The new length lies between 0 and the full length inclusive, so a record can be empty or be
    // cut in the middle of a field.
    if (rng() % 10 == 0)
        bytes.resize(rng() % (bytes.size() + 1));  // a short record
    else if (rng() % 10 == 0)
        bytes += "xyz";  // a longer one
    return bytes;
}

// Returns a view and copies nothing, so the string must outlive the span and must not be resized
// while it is in use.
std::span<const unsigned char> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(LayoutFixedFields, EachFieldGivesWhatTheGeneralDecoderGives)
{
    std::mt19937 rng(2512);
    int fields = 0;
    for (int round = 0; round < 1500; ++round) {
        const Case c = randomCase(rng);
        const layout::RecordDecoder decoder(c.table, c.options);
        const auto fixed = layout::FixedFields::Of(decoder);
        // No rule chooses, no array depends on a count: only a layout with nothing to write has none.
        ASSERT_EQ(fixed.has_value(), c.table.slots > 0);
        if (!fixed)
            continue;
        for (int record = 0; record < 10; ++record) {
            std::string bytes = randomRecord(rng, decoder);
            // put receives only a pointer to the record and no length, so short records are
            // brought to the full length first. Short ones are covered by the next test.
            bytes.resize(static_cast<std::size_t>(c.table.length), ' ');
            for (const layout::PlacedField& placed : decoder.fixedPlan()) {
                const layout::Field& f = c.table.fields[static_cast<std::size_t>(placed.field)];
                const auto field = bytesOf(bytes).subspan(static_cast<std::size_t>(placed.offset),
                                                          static_cast<std::size_t>(f.size));
                std::string model;
                const layout::Decoded general = layout::DecodeField(f.item, field, c.options.decode, model);
                // TextOut writes through a bare pointer, so the buffer is made large enough
                // beforehand, with 64 bytes to spare beyond what room reports.
                std::string text(fixed->room() + 64, '\0');
                layout::TextOut out(text.data());
                // put takes the start of the record and finds the field by its slot, whereas
                // DecodeField above is handed just the field's bytes.
                const layout::FieldState state = fixed->put(static_cast<std::size_t>(placed.slot), bytesOf(bytes).data(), out);
                ASSERT_EQ(state, general.state) << (f.item.picture ? f.item.picture->text : "") << " " << model;
                // For an invalid field only the state is compared, as its text carries no meaning.
                if (state != layout::FieldState::Invalid) {
                    ASSERT_EQ(std::string(text.data(), out.at()), model) << (f.item.picture ? f.item.picture->text : "");
                }
                ++fields;
            }
        }
    }
    // Guards against a test that passes because almost nothing was compared, for instance if most
    // layouts came out without a plan.
    EXPECT_GT(fields, 10000);
}

TEST(LayoutFixedFields, LinesAndInvalidFieldsEqualTheGeneralWay)
{
    std::mt19937 rng(1703);
    int invalidRecords = 0, records = 0;
    for (int round = 0; round < 800; ++round) {
        SCOPED_TRACE(round);
        const Case c = randomCase(rng);
        layout::RecordDecoder decoder(c.table, c.options);
        const auto writer = layout::MakeRecordWriter(c.table, c.writing);
        // Used for all 20 records of a round, so anything left over from one record, such as an
        // invalid field, would show in the next.
        layout::RecordLines lines(c.table, c.options, c.writing);
        std::string model;
        layout::TextBuffer out;
        for (int record = 0; record < 20; ++record) {
            const std::string bytes = randomRecord(rng, decoder);
            ASSERT_TRUE(decoder.decode(bytesOf(bytes), false));
            writer->record(decoder, model);
            // There is no rule that leaves records out, so each one must be taken.
            ASSERT_TRUE(lines.add(bytesOf(bytes), false, out));
            ASSERT_EQ(lines.invalid(), !decoder.invalid().empty());
            if (lines.invalid()) {
                ++invalidRecords;
                // The list of invalid fields is read from the decoder inside lines, and it must
                // describe the record just added.
                const auto& mine = lines.decoder().invalid();
                const auto& theirs = decoder.invalid();
                ASSERT_EQ(mine.size(), theirs.size());
                for (std::size_t i = 0; i < mine.size(); ++i) {
                    EXPECT_EQ(mine[i].field, theirs[i].field);
                    EXPECT_EQ(mine[i].offset, theirs[i].offset);
                    // Compares the characters, since the two reasons need not be the same pointer.
                    EXPECT_STREQ(mine[i].reason, theirs[i].reason);
                }
            }
            ++records;
        }
        // Both texts grow over the whole round and are compared once at the end, which also covers
        // delimiters and line ends between records.
        ASSERT_EQ(out.view(), model);
    }
    // Both ways were taken often.
    EXPECT_GT(invalidRecords, records / 10);
    // There are 800 rounds of 20 records, so 16000 in all. Between 1600 and 14400 of them must be
    // invalid, or one of the two ways was hardly tested.
    EXPECT_LT(invalidRecords, records * 9 / 10);
}

// Blocks of random sizes on four threads, each with lines of its own, joined
// in order: the text of one pass over the records.
TEST(LayoutFixedFields, BlocksOnThreadsJoinToTheTextOfOnePass)
{
    std::mt19937 rng(808);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const Case c = randomCase(rng);
        // Without slots there is nothing to write. A layout with slots also has a length above
        // zero, which the modulus and the loops below depend on.
        if (c.table.slots == 0)
            continue;
        const layout::RecordDecoder decoder(c.table, c.options);
        const auto length = static_cast<std::size_t>(c.table.length);
        std::string file;
        for (int record = 0; record < 300; ++record) {
            std::string bytes = randomRecord(rng, decoder);
            // The file has no separators and is cut by length alone, so a short or long record
            // would shift all that follow.
            bytes.resize(length, ' ');
            file += bytes;
        }
        layout::RecordLines one(c.table, c.options, c.writing);
        layout::TextBuffer whole;
        for (std::size_t at = 0; at < file.size(); at += length)
            one.add(bytesOf(file).subspan(at, length), false, whole);
        // add changes the object it is called on, so each worker has its own and no two threads
        // share one. Their number must equal settings.workers, because the worker index selects
        // from this list.
        std::vector<std::unique_ptr<layout::RecordLines>> lines;
        for (int i = 0; i < 4; ++i)
            lines.push_back(std::make_unique<layout::RecordLines>(c.table, c.options, c.writing));
        platform::PipelineSettings settings;
        settings.workers = 4;
        // From one byte up to 20 records, so a block size may fall inside a record. The cut
        // function is given the record length to place the block ends by.
        settings.blockBytes = 1 + rng() % (20 * length);
        std::string joined;
        platform::RunOrderedPipeline(
            [&](std::int64_t offset, unsigned char* out, std::size_t count) {
                // Near the end of the file fewer bytes are left than asked for. The count returned
                // is what was really copied, down to 0 at the end.
                const std::size_t n = std::min(count, file.size() - static_cast<std::size_t>(offset));
                std::memcpy(out, file.data() + offset, n);
                return n;
            },
            0, static_cast<std::int64_t>(file.size()), platform::fixedRecordCut(length),
            [&](const platform::PipelineBlock& block, std::vector<unsigned char>& out, std::size_t worker) {
                // The text is local to this call and is copied into out, so nothing of a block
                // depends on which worker handled it before.
                layout::TextBuffer text;
                for (std::size_t at = 0; at < block.bytes.size(); at += length)
                    lines[worker]->add(block.bytes.subspan(at, length), false, text);
                out.assign(text.view().begin(), text.view().end());
            },
            [&](const platform::PipelineBlock&, std::span<const unsigned char> out) { joined.append(out.begin(), out.end()); },
            settings);
        // The blocks were converted in parallel, so equality also shows that they were joined in
        // file order.
        ASSERT_EQ(joined, whole.view());
    }
}

TEST(LayoutFixedFields, RulesAndCountedArraysKeepTheGeneralWay)
{
    // The length of A depends on N in each record, so no fixed plan can cover the layout.
    const layout::FieldTable counted = layouttest::Table("       01  R.\n           05  N PIC 9.\n"
                                                         "           05  A PIC X OCCURS 1 TO 3 DEPENDING ON N.\n");
    layout::RecordOptions options;
    options.decode.codePage = &layouttest::Ascii();
    layout::RecordDecoder countedDecoder(counted, options);
    EXPECT_FALSE(layout::FixedFields::Of(countedDecoder));
    // A counter outside its bounds is invalid, and keeps no text.
    countedDecoder.decode(bytesOf("9abc"), false);
    // N reads as 9 but may only be 1 to 3. The digit itself is valid, so it is the range check
    // that makes the field invalid and leaves its text empty.
    EXPECT_EQ(countedDecoder.slot(0).state, layout::FieldState::Invalid);
    EXPECT_EQ(countedDecoder.text(0), "");
    const layout::FieldTable plain = layouttest::Table("       01  R.\n           05  K PIC X.\n           05  V PIC 9.\n");
    // Keeps only records whose K is a. Such a rule needs a decision per record, so fixed fields
    // are refused although all places are fixed.
    options.where.push_back({"K", "a"});
    EXPECT_FALSE(layout::FixedFields::Of(layout::RecordDecoder(plain, options)));
    // A --where rule leaves records out as before.
    layout::WriterOptions csv;
    csv.format = layout::OutputFormat::Csv;
    layout::RecordLines lines(plain, options, csv);
    layout::TextBuffer out;
    EXPECT_TRUE(lines.add(bytesOf("a1"), false, out));
    EXPECT_FALSE(lines.add(bytesOf("b2"), false, out));
    // The record b2 was turned down by its return value and must also leave nothing in the output,
    // not even an empty line.
    EXPECT_EQ(out.view(), "a,1\n");
}

} // namespace
