/*
 * Turns records into columns: each value slot of the layout has one column, and a record adds one
 * row to each column it is decoded for. The constructor settles kind, scale and text room per slot
 * and, when the fields lie at fixed places, has plan() note where each slot lies and which number
 * form it has. A value then takes a short reader straight from the bytes or, where that returns
 * nothing, the field decoder's text, which addText and setNumber parse back or keep. decodeSlots
 * and decodeColumn need the fixed places; decode() falls back to the record decoder without them.
 */
#include "layout/columndecode.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace layout {

namespace {

// The number forms read straight from the bytes, when the value is plainly
// valid; anything else is left to the field decoder.
enum class Direct : std::uint8_t { None, Packed, ZonedHost, ZonedPc, Binary };

constexpr int MostDigits = 18;  // 10^18 - 1 fits int64

Direct directFormOf(const Item& item, const DecodeOptions& options)
{
    // A negative scale means trailing P positions that the bytes do not hold: 99PP stores 12 for
    // the value 1200. A short reader would return 12, so such a field is left to the field
    // decoder.
    if (!item.picture || item.picture->scale < 0 || item.picture->kind != PictureClass::Numeric)
        return Direct::None;
    const Picture& pic = *item.picture;
    switch (item.usage) {
    case Usage::Packed:
        return pic.digits <= MostDigits ? Direct::Packed : Direct::None;
    case Usage::Binary:
    case Usage::Native:
        return pic.digits <= MostDigits ? Direct::Binary : Direct::None;
    case Usage::Display:
        // A separate sign is a byte that is no digit, and a field blank when zero can hold blanks,
        // while the zoned readers want a digit in every byte.
        if (pic.digits > MostDigits || item.blankWhenZero || item.signSeparate)
            return Direct::None;
        // The code page is used without a check: plan() runs only after the constructor has seen
        // that there is one.
        return options.codePage->ebcdic() ? Direct::ZonedHost : Direct::ZonedPc;
    default:
        return Direct::None;
    }
}

// A sign nibble or zone the field takes at once: C and F plus, D minus for a
// signed field; F, or C when signs are not strict, for an unsigned one.
inline bool plainSign(unsigned nibble, bool isSigned, bool strictSign, bool& negative)
{
    // For an unsigned field D leaves negative false, but the nibble is then refused below, so a
    // minus is never silently read as plus.
    negative = isSigned && nibble == 0xD;
    if (nibble == 0xF)
        return true;
    if (isSigned)
        return nibble == 0xC || nibble == 0xD;
    return nibble == 0xC && !strictSign;
}

// The negation is done on the unsigned magnitude, so that 2^63 gives the smallest int64 without a
// signed overflow.
inline std::int64_t signedValue(std::uint64_t magnitude, bool negative)
{
    return negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
}

// A byte of two packed digits as their value, 0xFF when a nibble is no digit.
constexpr std::array<std::uint8_t, 256> PackedPairs = [] {
    std::array<std::uint8_t, 256> table{};
    // 0x45 becomes 45, while 0x4A becomes 0xFF. The largest valid entry is 99, below 0x80, so the
    // top bit alone marks a bad byte.
    for (unsigned b = 0; b < 256; ++b)
        table[b] = (b >> 4) <= 9 && (b & 0xF) <= 9 ? static_cast<std::uint8_t>((b >> 4) * 10 + (b & 0xF)) : 0xFF;
    return table;
}();

std::optional<std::int64_t> packedValue(const Item& item, std::span<const unsigned char> bytes, bool strictSign)
{
    const std::size_t last = bytes.size() - 1;
    // n bytes hold 2n - 1 digits beside the sign nibble. Four digits in three bytes leave pad = 5
    // - 4 = 1, and that spare first nibble must be zero. With too few bytes for the digits the
    // unsigned difference wraps to a huge number and is refused by the same test.
    const std::size_t pad = 2 * last + 1 - static_cast<std::size_t>(item.picture->digits);
    if (pad > 1 || (pad == 1 && (bytes[0] >> 4) != 0))
        return std::nullopt;
    std::uint64_t value = 0;
    unsigned bad = 0;
    // The pairs are ORed together and tested once after the loop, which keeps the loop free of
    // branches. A bad pair spoils value, but value is then thrown away.
    for (std::size_t i = 0; i < last; ++i) {
        const unsigned pair = PackedPairs[bytes[i]];
        bad |= pair;
        value = value * 100 + pair;
    }
    if (bad & 0x80)
        return std::nullopt;
    const unsigned high = bytes[last] >> 4;
    bool negative = false;
    if (high > 9 || !plainSign(bytes[last] & 0xF, item.picture->hasSign, strictSign, negative))
        return std::nullopt;
    // The last byte gives one digit and the sign: 12 34 5D makes 1234 in the loop, then 1234 * 10
    // + 5, returned as -12345.
    return signedValue(value * 10 + high, negative);
}

std::optional<std::int64_t> zonedHostValue(const Item& item, std::span<const unsigned char> bytes, bool strictSign)
{
    const std::size_t signAt = item.signLeading ? 0 : bytes.size() - 1;
    std::uint64_t value = 0;
    bool negative = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned zone = bytes[i] >> 4, digit = bytes[i] & 0xF;
        if (digit > 9)
            return std::nullopt;
        // Zone F is taken in every position; another zone only at the sign's place and only when
        // plainSign accepts it. F1 F2 D3 in a signed field with a trailing sign gives -123.
        if (zone != 0xF && (i != signAt || !plainSign(zone, item.picture->hasSign, strictSign, negative)))
            return std::nullopt;
        value = value * 10 + digit;
    }
    return signedValue(value, negative);
}

// Takes plain ASCII digits only, so the result is never negative. A byte that carries a sign with
// its digit fails the range test and goes to the field decoder.
std::optional<std::int64_t> zonedPcValue(std::span<const unsigned char> bytes)
{
    std::uint64_t value = 0;
    for (unsigned char b : bytes) {
        if (b < '0' || b > '9')
            return std::nullopt;
        value = value * 10 + (b - '0');
    }
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> binaryValue(const Item& item, std::span<const unsigned char> bytes, bool strictBinary)
{
    if (bytes.empty() || bytes.size() > 8)
        return std::nullopt;
    std::uint64_t raw = 0;
    // The bytes are read with the highest first, whatever the byte order of the machine.
    for (unsigned char b : bytes)
        raw = raw << 8 | b;
    const unsigned bits = static_cast<unsigned>(bytes.size() * 8);
    const bool negative = item.picture->hasSign && (raw >> (bits - 1)) != 0;
    // A shift by 64 would be undefined, hence the separate mask for eight bytes. FF 85 in a signed
    // field: raw is 0xFF85, its complement under the 16-bit mask is 0x7A, plus one is 123, so the
    // value is -123.
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t magnitude = negative ? ((~raw) & mask) + 1 : raw;
    // Under strictBinary a Binary field may not exceed its picture: four digits allow up to 9999
    // although two bytes hold more. A Native field keeps the whole range of its bytes.
    if (strictBinary && item.usage == Usage::Binary) {
        std::uint64_t limit = 1;
        for (int i = 0; i < item.picture->digits; ++i)
            limit *= 10;
        if (magnitude >= limit)
            return std::nullopt;
    }
    // An unsigned field of eight bytes can hold more than int64; such a value goes on as text.
    if (!negative && magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return signedValue(magnitude, negative);
}

// A decimal text ("-12.5", "0.00") as value / 10^scale; nothing when it
// holds more fraction digits than scale or does not fit int64.
std::optional<std::int64_t> parseScaled(std::string_view text, int scale)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+'))
        ++i;
    std::uint64_t value = 0;
    // -1 means that no point has been seen yet; from the point on, fraction counts the digits
    // behind it. A second point fails the digit test below.
    int fraction = -1;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        // Tested before the multiplication, so that value * 10 + 9 cannot wrap.
        if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        digits = true;
        if (fraction >= 0)
            ++fraction;
    }
    if (!digits || std::max(fraction, 0) > scale)
        return std::nullopt;
    // Missing fraction digits are filled with zeros: "-12.5" with scale 2 has value 125 and
    // fraction 1, so one round makes it 1250 and the result is -1250.
    for (int k = std::max(fraction, 0); k < scale; ++k) {
        if (value > std::numeric_limits<std::uint64_t>::max() / 10)
            return std::nullopt;
        value *= 10;
    }
    // The negative range of int64 reaches one further than the positive one.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (value > limit)
        return std::nullopt;
    return signedValue(value, negative);
}

bool fitsInt64(const Item& item, std::int64_t size)
{
    if (item.usage == Usage::Binary || item.usage == Usage::Native)
        return size < 8 || (item.picture && item.picture->hasSign);
    // Trailing P positions count as digits here, because the value written out includes them:
    // 9(17)PP has 17 + 2 = 19 and does not fit.
    if (!item.picture)
        return false;
    return item.picture->digits - std::min(0, item.picture->scale) <= MostDigits;
}

} // namespace

ColumnKind ColumnKindOf(const Item& item)
{
    if (!IsNumeric(item))
        return ColumnKind::Text;
    if (item.usage == Usage::Float4 || item.usage == Usage::Float8)
        return ColumnKind::Float;
    // A negative scale gives Integer, since the value has no fraction digits.
    return item.picture && item.picture->scale > 0 ? ColumnKind::Decimal : ColumnKind::Integer;
}

std::string ScaledText(std::int64_t value, int scale)
{
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    // TextOut is given only a pointer, so the buffer must be large enough beforehand: a 64-bit
    // magnitude has up to 20 digits, and a large scale adds its zeros. The text is cut to what was
    // written afterwards.
    std::string text(48 + static_cast<std::size_t>(std::max(scale, 0)), '\0');
    TextOut out(text.data());
    AppendDecimal(out, negative, digits, static_cast<std::size_t>(end - digits), std::max(scale, 0));
    text.resize(static_cast<std::size_t>(out.at() - text.data()));
    return text;
}

ColumnDecoder::ColumnDecoder(const FieldTable& table, const RecordOptions& options, std::size_t expected)
    : m_table(table), m_decoder(table, options), m_fields(options.decode)
{
    const auto slots = static_cast<std::size_t>(table.slots);
    m_columns.resize(slots);
    std::size_t room = 0;
    for (std::size_t i = 0; i < slots; ++i) {
        const Field& f = table.fields[static_cast<std::size_t>(table.slotField[i])];
        Column& c = m_columns[i];
        c.kind = ColumnKindOf(f.item);
        c.scale = c.kind == ColumnKind::Decimal ? f.item.picture->scale : 0;
        // MostDigits promises that every value fits int64. The larger figure tells a reader of the
        // column that some rows may be held as text in kept.
        c.digits = fitsInt64(f.item, f.size) ? MostDigits : MostDigits + 2;
        c.cells.reserve(expected);
        if (c.kind == ColumnKind::Float)
            c.reals.reserve(expected);
        else if (c.kind == ColumnKind::Text)
            c.ends.reserve(expected);
        if (c.kind == ColumnKind::Text)  // pages reserved and not written cost nothing
            c.text.reserve(expected * std::min<std::size_t>(FieldTextRoom(f.item, static_cast<std::size_t>(f.size)), 64));
        else
            c.values.reserve(expected);
        // The scratch buffer must hold the longest text of all slots, because the decoders write
        // into it through a bare pointer.
        room = std::max(room, FieldTextRoom(f.item, static_cast<std::size_t>(f.size)));
    }
    m_scratch.resize(room);
    // A choice of redefinitions, a record rule or a variable table makes the places or the rows
    // depend on the record's content, so each record must then pass through the record decoder.
    m_fixed = !table.variable && options.redefines.empty() && options.where.empty() && options.decode.codePage;
    if (m_fixed) {
        m_places.resize(slots);
        plan(0, 0, 0);
    }
}

// Walks the field tree and fills m_places for each occurrence of each field below it. start is the
// field's first byte before its pad, slot its first value slot.
void ColumnDecoder::plan(int field, std::int64_t start, int slot)
{
    const Field& f = m_table.fields[static_cast<std::size_t>(field)];
    if (f.slots == 0)
        return;
    for (int i = 0; i < f.item.occursMax; ++i) {
        // A group of 10 bytes and 2 slots without pad, placed at byte 0 and slot 0: its third
        // occurrence (i = 2) starts at byte 20 and slot 4, so a child 4 bytes in with slotBase 1
        // lands at byte 24 and slot 5.
        const std::int64_t at = start + f.pad + i * f.size;
        const int first = slot + i * f.slots;
        if (!f.isGroup()) {
            const bool number = ColumnKindOf(f.item) == ColumnKind::Integer || ColumnKindOf(f.item) == ColumnKind::Decimal;
            const Direct form = number ? directFormOf(f.item, m_fields.options()) : Direct::None;
            m_places[static_cast<std::size_t>(first)] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(f.size),
                                                         static_cast<std::uint8_t>(form)};
            continue;
        }
        for (int child : f.children) {
            const Field& c = m_table.fields[static_cast<std::size_t>(child)];
            plan(child, at + (c.start - f.start), first + c.slotBase);
        }
    }
}

bool ColumnDecoder::decode(std::span<const unsigned char> record, bool variable)
{
    // A record shorter than the layout has fields it does not reach: the
    // record decoder knows what each of them holds then.
    if (!m_fixed || static_cast<std::int64_t>(record.size()) < m_table.length) {
        // A record left out by a rule adds no row to any column, so the columns stay equally long.
        if (!m_decoder.decode(record, variable))
            return false;
        add(m_decoder);
        return true;
    }
    for (std::size_t slot = 0; slot < m_places.size(); ++slot)
        decodeSlot(m_columns[slot], slot, record.subspan(m_places[slot].offset, m_places[slot].size), m_places[slot].form,
                   m_scratch.data());
    return true;
}

void ColumnDecoder::decodeSlots(std::span<const unsigned char> records, std::size_t length, std::size_t first,
                                std::size_t end)
{
    if (!m_fixed)
        throw std::logic_error("decodeSlots: the fields do not lie at fixed places");
    std::string scratch(m_scratch.size(), '\0');  // this thread's own
    const std::size_t count = records.size() / length;
    for (std::size_t slot = first; slot < end; ++slot) {
        const Place place = m_places[slot];
        const auto field = [&](std::size_t r) { return records.subspan(r * length + place.offset, place.size); };
        if (place.form == static_cast<std::uint8_t>(Direct::None)) {
            for (std::size_t r = 0; r < count; ++r)
                decodeSlot(m_columns[slot], slot, field(r), place.form, scratch.data());
            continue;
        }
        // One column at a time, its values written in place: the loop the
        // compiler sees is the number form's alone.
        Column& c = m_columns[slot];
        const Item& item = m_table.fields[static_cast<std::size_t>(m_table.slotField[slot])].item;
        const DecodeOptions& options = m_fields.options();
        // A slot with a direct form is an Integer or Decimal column, where values and cells grow
        // together, so one row index serves both. The new cells start as Value, and a successful
        // read has only its number to store.
        const std::size_t row = c.values.size();
        c.values.resize(row + count);
        c.cells.resize(row + count, Cell::Value);
        const auto fill = [&](auto read) {
            for (std::size_t r = 0; r < count; ++r) {
                const auto bytes = field(r);
                // No value is not an error here: the same bytes go to the field decoder, whose
                // text setNumber turns into a number, a null or a kept text for this row.
                if (const std::optional<std::int64_t> value = read(bytes)) {
                    c.values[row + r] = *value;
                    continue;
                }
                TextOut out(scratch.data());
                const Decoded decoded = m_fields.decode(item, bytes, out);
                setNumber(c, row + r, decoded.state, std::string_view(scratch.data(), static_cast<std::size_t>(out.at() - scratch.data())));
            }
        };
        switch (static_cast<Direct>(place.form)) {
        case Direct::Packed:
            fill([&](std::span<const unsigned char> b) { return packedValue(item, b, options.strictSign); });
            break;
        case Direct::ZonedHost:
            fill([&](std::span<const unsigned char> b) { return zonedHostValue(item, b, options.strictSign); });
            break;
        case Direct::ZonedPc:
            fill([&](std::span<const unsigned char> b) { return zonedPcValue(b); });
            break;
        case Direct::Binary:
            fill([&](std::span<const unsigned char> b) { return binaryValue(item, b, options.strictBinary); });
            break;
        case Direct::None:
            break;
        }
    }
}

Column ColumnDecoder::decodeColumn(std::span<const unsigned char> records, std::size_t length, std::size_t slot) const
{
    if (!m_fixed)
        throw std::logic_error("decodeColumn: the fields do not lie at fixed places");
    const Place place = m_places[slot];
    const std::size_t count = records.size() / length;
    // Must run before take(), which moves the columns out.
    const Column& like = m_columns[slot];  // its kind, scale and digits stay as they were made
    Column c;
    c.kind = like.kind;
    c.scale = like.scale;
    c.digits = like.digits;
    c.cells.reserve(count);
    if (c.kind == ColumnKind::Text) {
        c.ends.reserve(count);
        c.text.reserve(count * place.size);
    }
    std::string scratch(m_scratch.size(), '\0');
    for (std::size_t r = 0; r < count; ++r)
        decodeSlot(c, slot, records.subspan(r * length + place.offset, place.size), place.form, scratch.data());
    return c;
}

void ColumnDecoder::decodeSlot(Column& c, std::size_t slot, std::span<const unsigned char> bytes, std::uint8_t form,
                               char* scratch) const
{
    const Item& item = m_table.fields[static_cast<std::size_t>(m_table.slotField[slot])].item;
    // Tries the short reader first and appends a cell and a value together; if it declines,
    // nothing has been appended yet and the field decoder's text decides the row.
    if (form != static_cast<std::uint8_t>(Direct::None)) {
        const DecodeOptions& options = m_fields.options();
        std::optional<std::int64_t> value;
        switch (static_cast<Direct>(form)) {
        case Direct::Packed:
            value = packedValue(item, bytes, options.strictSign);
            break;
        case Direct::ZonedHost:
            value = zonedHostValue(item, bytes, options.strictSign);
            break;
        case Direct::ZonedPc:
            value = zonedPcValue(bytes);
            break;
        case Direct::Binary:
            value = binaryValue(item, bytes, options.strictBinary);
            break;
        case Direct::None:
            break;
        }
        if (value) {
            c.cells.push_back(Cell::Value);
            c.values.push_back(*value);
            return;
        }
    }
    TextOut out(scratch);
    const Decoded decoded = m_fields.decode(item, bytes, out);
    addText(c, decoded.state, std::string_view(scratch, static_cast<std::size_t>(out.at() - scratch)));
}

void ColumnDecoder::add(const RecordDecoder& decoded)
{
    for (std::size_t slot = 0; slot < m_columns.size(); ++slot) {
        const int index = static_cast<int>(slot);
        addText(m_columns[slot], decoded.slot(index).state, decoded.text(index));
    }
}

void ColumnDecoder::addText(Column& c, FieldState state, std::string_view text)
{
    const bool present = state == FieldState::Number || state == FieldState::Text;
    Cell cell = present ? Cell::Value : Cell::Null;
    switch (c.kind) {
    case ColumnKind::Text:
        if (present)
            c.text.append(text);
        // A row without text still gets an end, equal to the one before, since textAt takes the
        // start of a row from the end of the previous one. Only its Null cell tells it from an
        // empty text.
        c.ends.push_back(c.text.size());
        break;
    case ColumnKind::Float: {
        // NaN stays in place for a null row and for a number that does not parse, so that reals
        // keeps one entry per row.
        double value = std::nan("");
        if (present && (state != FieldState::Number ||
                        std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()))
            cell = state == FieldState::Number ? Cell::NumberText : Cell::Text;
        c.reals.push_back(value);
        break;
    }
    case ColumnKind::Integer:
    case ColumnKind::Decimal:
        // setNumber writes into a row that exists, so a placeholder is added first. It also counts
        // the null and keeps the text itself; going on to the code below the switch would do both
        // twice and add a second cell.
        c.values.push_back(0);
        c.cells.push_back(Cell::Null);
        setNumber(c, c.cells.size() - 1, state, text);
        return;
    }
    // The kept row number is the size of cells, so this must come before the cell is added.
    if (cell == Cell::NumberText || cell == Cell::Text)
        c.kept.push_back({c.cells.size(), std::string(text)});
    c.nulls += cell == Cell::Null ? 1 : 0;
    c.cells.push_back(cell);
}

void ColumnDecoder::setNumber(Column& c, std::size_t row, FieldState state, std::string_view text)
{
    const bool present = state == FieldState::Number || state == FieldState::Text;
    // Only a Number state is parsed. A number too wide for int64 or with more fraction digits than
    // the scale yields nothing and becomes NumberText, with 0 in values and its digits in kept.
    const auto value = state == FieldState::Number ? parseScaled(text, c.scale) : std::nullopt;
    const Cell cell = value ? Cell::Value : !present ? Cell::Null : state == FieldState::Number ? Cell::NumberText : Cell::Text;
    c.values[row] = value.value_or(0);
    c.cells[row] = cell;
    if (cell == Cell::NumberText || cell == Cell::Text)
        c.kept.push_back({row, std::string(text)});
    c.nulls += cell == Cell::Null ? 1 : 0;
}

} // namespace layout
