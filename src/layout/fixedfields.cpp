#include "layout/fixedfields.h"

#include <algorithm>
#include <cstring>

namespace layout {

namespace {

// Each byte of a packed field as its two digit characters, and whether a
// nibble of it is no digit.
struct DigitPairs {
    std::array<std::array<char, 2>, 256> digits{};
    std::array<std::uint8_t, 256> bad{};
};

constexpr DigitPairs digitPairs()
{
    DigitPairs table;
    for (unsigned b = 0; b < 256; ++b) {
        table.digits[b] = {static_cast<char>('0' + (b >> 4)), static_cast<char>('0' + (b & 0xF))};
        table.bad[b] = (b >> 4) > 9 || (b & 0xF) > 9;
    }
    return table;
}

constexpr DigitPairs Pairs = digitPairs();

// The nibbles of a 32-bit word as eight digit characters, the most
// significant first in memory.
std::uint64_t nibbleDigits(std::uint32_t x)
{
    std::uint64_t y = x;
    y = ((y & 0xFFFF0000) << 16) | (y & 0xFFFF);
    y = ((y & 0x0000FF000000FF00) << 8) | (y & 0x000000FF000000FF);
    y = ((y & 0x00F000F000F000F0) << 4) | (y & 0x000F000F000F000F);
    return __builtin_bswap64(y) + 0x3030303030303030;
}

// Whether a nibble of v is above 9: its top bit and one of the two below it set.
bool badNibble(std::uint64_t v)
{
    return ((v >> 3) & ((v >> 2) | (v >> 1)) & 0x1111111111111111) != 0;
}

// The sixteen characters of text from the character at from on (zeros
// after its end), stored at out in two words. Worked in registers: a load
// across the two words just stored would wait for both stores.
void storeFrom(char* out, unsigned __int128 text, std::size_t from)
{
    const unsigned __int128 window = from < 16 ? text >> (8 * from) : 0;
    const auto first = static_cast<std::uint64_t>(window);
    const auto second = static_cast<std::uint64_t>(window >> 64);
    std::memcpy(out, &first, 8);
    std::memcpy(out + 8, &second, 8);
}

// Up to fifteen digits (sixteen characters, most significant first in
// memory, zeros before the digits) with a sign and a scale of 0 to 15,
// written as AppendDecimal writes them: the digits shown, at least one
// before the point, are the last ones of the zero-padded text.
void placeDecimal(TextOut& out, bool negative, unsigned __int128 text, std::size_t significant, int scale)
{
    char* at = out.at();
    *at = '-';
    at += negative && significant > 0 ? 1 : 0;
    const auto fraction = static_cast<std::size_t>(scale);
    const std::size_t shown = std::max(significant, fraction + 1);
    storeFrom(at, text, 16 - shown);  // the whole digits first, then more: cut by what follows
    at += shown - fraction;
    if (fraction > 0) {
        *at++ = '.';
        storeFrom(at, text, 16 - fraction);
        at += fraction;
    }
    out.moveTo(at);
}

} // namespace

std::optional<FixedFields> FixedFields::Of(const RecordDecoder& decoder)
{
    const FieldTable& table = decoder.table();
    const std::vector<PlacedField>& plan = decoder.fixedPlan();
    if (!decoder.options().where.empty() || plan.empty() || plan.size() != static_cast<std::size_t>(table.slots) ||
        !decoder.options().decode.codePage)
        return std::nullopt;
    FixedFields fixed(decoder.fieldDecoder());
    fixed.m_columns.resize(plan.size());
    std::vector<char> seen(plan.size(), 0);
    const DecodeOptions& options = decoder.options().decode;
    for (const PlacedField& placed : plan) {
        const Field& f = table.fields[static_cast<std::size_t>(placed.field)];
        const auto slot = static_cast<std::size_t>(placed.slot);
        if (!placed.plain || slot >= plan.size() || seen[slot] || f.size <= 0)
            return std::nullopt;
        seen[slot] = 1;
        const Item& item = f.item;
        Column& c = fixed.m_columns[slot];
        c = {static_cast<std::uint32_t>(placed.offset), static_cast<std::uint32_t>(f.size), Kind::Other, false,
             false, item.picture ? item.picture->scale : 0, {}, &item};
        if (item.usage == Usage::Packed && item.picture && item.picture->digits <= 38) {
            c.kind = Kind::Packed;
            c.padded = 2 * f.size - 1 != item.picture->digits;
            c.wordBefore = placed.offset + f.size >= 8;
            if (f.size <= 8 && c.scale >= 0 && c.scale <= 15)
                c.kind = Kind::ShortPacked;
            for (unsigned nibble = 0; nibble < 16; ++nibble) {
                const Sign sign = SignOf(nibble, item.picture->hasSign, options.strictSign);
                c.signs[nibble] = !sign.valid ? 0 : sign.negative ? 2 : 1;
            }
        } else if (item.usage == Usage::Display && item.picture && !IsNumeric(item)) {
            c.kind = Kind::Text;
        }
        fixed.m_extent = std::max(fixed.m_extent, static_cast<std::size_t>(placed.offset + f.size));
        fixed.m_room += FieldTextRoom(item, static_cast<std::size_t>(f.size));
    }
    return fixed;
}

// Every byte's two digits by table, the sign by the field's own table; a
// field that breaks a rule is left to the general decoder, which says which.
FieldState FixedFields::packed(const Column& c, const unsigned char* bytes, TextOut& out) const
{
    char digits[40];
    const std::size_t last = c.length - 1;
    unsigned bad = 0;
    for (std::size_t i = 0; i < last; ++i) {
        std::memcpy(digits + 2 * i, Pairs.digits[bytes[i]].data(), 2);
        bad |= Pairs.bad[bytes[i]];
    }
    const unsigned high = bytes[last] >> 4;
    const unsigned sign = c.signs[bytes[last] & 0xF];
    digits[2 * last] = static_cast<char>('0' + high);
    if (bad || high > 9 || sign == 0 || (c.padded && digits[0] != '0'))
        return FieldState::Invalid;
    const std::size_t skip = c.padded ? 1 : 0;
    AppendDecimal(out, sign == 2, digits + skip, 2 * last + 1 - skip, c.scale);
    return FieldState::Number;
}

FieldState FixedFields::shortPacked(const Column& c, const unsigned char* bytes, TextOut& out) const
{
    std::uint64_t word = 0;
    if (c.wordBefore) {
        // The eight bytes that end with the field, in one load, cut to the field's.
        std::memcpy(&word, bytes + c.length - 8, 8);
        word = __builtin_bswap64(word);
        if (c.length < 8)
            word &= (std::uint64_t{1} << (8 * c.length)) - 1;
    } else {
        for (std::uint32_t i = 0; i < c.length; ++i)
            word = word << 8 | bytes[i];
    }
    const unsigned sign = c.signs[word & 0xF];
    const std::uint64_t digits = word >> 4;
    // A padded field's first nibble is the top one of the digits: it must be zero.
    const std::uint64_t padNibble = c.padded ? digits >> (8 * c.length - 8) : 0;
    if (sign == 0 || badNibble(digits) || padNibble != 0)
        return FieldState::Invalid;
    const std::uint64_t high = digits >> 32 == 0 ? 0x3030303030303030 : nibbleDigits(static_cast<std::uint32_t>(digits >> 32));
    const std::uint64_t low = nibbleDigits(static_cast<std::uint32_t>(digits));
    const unsigned __int128 text = high | static_cast<unsigned __int128>(low) << 64;
    const std::size_t significant = digits == 0 ? 0 : 16 - static_cast<std::size_t>(__builtin_clzll(digits)) / 4;
    placeDecimal(out, sign == 2, text, significant, c.scale);
    return FieldState::Number;
}

RecordLines::RecordLines(const FieldTable& table, const RecordOptions& records, const WriterOptions& writing)
    : m_decoder(table, records), m_writer(MakeRecordWriter(table, writing)), m_fixed(FixedFields::Of(m_decoder))
{
}

bool RecordLines::add(std::span<const unsigned char> record, bool variable, TextBuffer& out)
{
    m_direct = m_fixed && record.size() >= m_fixed->extent() && m_writer->direct(*m_fixed, record.data(), out);
    if (m_direct)
        return true;
    if (!m_decoder.decode(record, variable))
        return false;
    m_line.clear();
    m_writer->record(m_decoder, m_line);
    out.append(m_line);
    return true;
}

} // namespace layout
