// The prepared decoder of a run of records against the plain one: the same
// state, reason and text for random bytes, and records decoded field by field.
#include <gtest/gtest.h>

#include <random>

#include "layout/fielddecode.h"
#include "layout/recorddecode.h"
#include "layouttest.h"

using namespace layout;

namespace {

// What one decoding gave. The reason is held as a std::string so that the defaulted comparison
// goes by its characters.
struct Result {
    FieldState state;
    std::string reason;
    std::string text;
    bool operator==(const Result&) const = default;
};

// Lets a failed ASSERT_EQ print both results readably, with the state as its number.
std::ostream& operator<<(std::ostream& out, const Result& r)
{
    return out << static_cast<int>(r.state) << " '" << r.reason << "' '" << r.text << "'";
}

Result plain(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options)
{
    std::string text;
    const Decoded d = DecodeField(item, bytes, options, text);
    // Whatever an invalid field left in the text is dropped, here and in prepared, so two invalid
    // results are equal if state and reason agree.
    return {d.state, d.reason, d.state == FieldState::Invalid ? "" : text};
}

Result prepared(const FieldDecoder& decoder, const Item& item, std::span<const unsigned char> bytes)
{
    // TextOut gets only a bare pointer and no size, so the room must be there before decoding
    // starts. FieldTextRoom gives it from the item and the byte count.
    std::string text(FieldTextRoom(item, bytes.size()), '\0');
    TextOut out(text.data());
    const Decoded d = decoder.decode(item, bytes, out);
    // The end position minus the start is the length written. Without this cut the unused NUL
    // characters would count as text.
    text.resize(static_cast<std::size_t>(out.at() - text.data()));
    return {d.state, d.reason, d.state == FieldState::Invalid ? "" : text};
}

// Bytes a field is likely to meet: digits, signs, blanks, NUL, anything.
unsigned char someByte(std::mt19937& rng)
{
    static const unsigned char usual[] = {0x00, 0x01, 0x09, 0x10, 0x12, 0x40, 0x20, 0x0C, 0x0D, 0x0F,
                                          0x9C, 0x9D, 0xF0, 0xF9, 0xC1, 0xD1, 0x30, 0x39, 0x7D, 0xFF};
    // About half the bytes come from the list, so that valid fields occur often enough. The rest
    // cover all 256 values.
    if (rng() % 2 != 0)
        return usual[rng() % sizeof usual];
    return static_cast<unsigned char>(rng());
}

DecodeOptions someOptions(std::mt19937& rng)
{
    DecodeOptions options;
    options.codePage = rng() % 2 != 0 ? &layouttest::Ebcdic037() : &layouttest::Ascii();
    // Casting 0 to 3 relies on the four Trim values being numbered in that range.
    options.trim = static_cast<Trim>(rng() % 4);
    options.strictSign = rng() % 2 != 0;
    options.strictBinary = rng() % 2 != 0;
    return options;
}

// The pictures cover different storage cases. STORE has 3 digits and fills its 2 bytes with the
// sign, whereas COUNT-U has 4 digits in 3 bytes, which leaves the first half byte spare.
const char* const Copybook = "01 R.\n"
                             "   03 KEYCODE PIC X(08).\n"
                             "   03 STORE   PIC S9(03) COMP-3.\n"
                             "   03 COUNT-U PIC 9(04) COMP-3.\n"
                             "   03 PRICE   PIC S9(9)V99 COMP-3.\n"
                             "   03 BIG     PIC S9(18) COMP-3.\n"
                             "   03 NAME    PIC A(03).\n"
                             "   03 ZONED   PIC S9(03)V9.\n"
                             "   03 EDITED  PIC -9.99.\n"
                             "   03 WHOLE   PIC S9(04) COMP.\n"
                             "   03 BLANKZ  PIC 9(02) COMP-3 BLANK WHEN ZERO.\n";

} // namespace

TEST(FieldDecoder, GivesWhatDecodeFieldGivesForRandomBytes)
{
    const FieldTable table = layouttest::Table(Copybook);
    std::mt19937 rng(22);
    for (int round = 0; round < 4000; ++round) {
        const DecodeOptions options = someOptions(rng);
        // One decoder is prepared per set of options and then used for all fields, so anything it
        // kept from one field to the next would show up as a difference.
        const FieldDecoder decoder(options);
        for (const Field& f : table.fields) {
            // Groups and entries without a slot yield no value of their own.
            if (f.isGroup() || f.slots == 0)
                continue;
            std::vector<unsigned char> bytes(static_cast<std::size_t>(f.size));
            for (unsigned char& b : bytes)
                b = someByte(rng);
            // Kept to confirm that decoding leaves the record's bytes as they were.
            const std::vector<unsigned char> before = bytes;
            ASSERT_EQ(prepared(decoder, f.item, bytes), plain(f.item, bytes, options)) << f.name();
            ASSERT_EQ(bytes, before);
        }
    }
}

// A record decoded as a whole holds, slot by slot, what each field's bytes
// give alone: null past the end, a cut number invalid, the rest decoded.
TEST(FieldDecoder, RecordsOfAnyLengthDecodeFieldByField)
{
    const FieldTable table = layouttest::Table(Copybook);
    std::mt19937 rng(27);
    for (int round = 0; round < 3000; ++round) {
        RecordOptions options;
        options.decode = someOptions(rng);
        RecordDecoder decoder(table, options);
        // The lengths run from 0 to three bytes past the layout, so empty, cut, exact and overlong
        // records all occur.
        std::vector<unsigned char> record(rng() % (table.length + 4));
        for (unsigned char& b : record)
            b = someByte(rng);
        ASSERT_TRUE(decoder.decode(record, false));
        // Reasons are not stored in the slot but in a list of the invalid fields in slot order.
        // This index moves on by one for each invalid slot met.
        std::size_t invalid = 0;
        for (int slot = 0; slot < table.slots; ++slot) {
            const Field& f = table.fields[static_cast<std::size_t>(table.slotField[static_cast<std::size_t>(slot)])];
            const auto at = static_cast<std::size_t>(f.offset());
            const SlotValue& v = decoder.slot(slot);
            // Stays as it is when the field starts at or after the end of the record.
            Result expected{FieldState::Missing, "", ""};
            if (at < record.size()) {
                // A number cut short is invalid, while text is decoded from the bytes there are.
                // In a record of 9 bytes KEYCODE is whole, STORE has one of its two bytes and is
                // invalid, and COUNT-U at offset 10 is missing. The reason must match the
                // decoder's wording exactly.
                const std::size_t available = std::min(record.size() - at, static_cast<std::size_t>(f.size));
                if (available < static_cast<std::size_t>(f.size) && IsNumeric(f.item))
                    expected = {FieldState::Invalid, "Feld vom Satzende abgeschnitten", ""};
                else
                    expected = plain(f.item, std::span(record).subspan(at, available), options.decode);
            }
            const std::string reason = v.state == FieldState::Invalid ? decoder.invalid().at(invalid++).reason : "";
            const std::string text = v.state == FieldState::Invalid ? "" : std::string(decoder.text(slot));
            ASSERT_EQ((Result{v.state, reason, text}), expected) << f.name() << " in " << record.size() << " bytes";
        }
        // The list may hold no entries beyond those matched to a slot.
        ASSERT_EQ(invalid, decoder.invalid().size());
    }
}
