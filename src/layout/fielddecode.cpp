/*
 * Turns the stored bytes of one COBOL field into UTF-8 text, following the usage, picture and sign
 * clauses of its Item. The decimal decoders reduce the bytes to digit characters, a minus flag and
 * a scale, and AppendDecimal places the point; text goes through the code page table instead.
 * FieldDecoder gives the same results from tables built once in its constructor. Output goes
 * through a TextOut into room reserved beforehand, which FieldTextRoom sizes. A field that cannot
 * be read returns Invalid with a reason before anything of it is written.
 */
#include "layout/fielddecode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace layout {

namespace {

// These results carry only the state and a reason; the characters themselves have gone to the
// TextOut by then.
constexpr Decoded number() { return {FieldState::Number, ""}; }
constexpr Decoded text() { return {FieldState::Text, ""}; }
constexpr Decoded invalid(const char* reason) { return {FieldState::Invalid, reason}; }

const char* const BadDigit = "ungültige Ziffer";
const char* const BadZone = "ungültige Zone";
const char* const BadSign = "ungültiges Vorzeichen";
const char* const UnsignedSign = "Vorzeichen in vorzeichenlosem Feld";

// The sign an EBCDIC zone or packed sign nibble gives.
enum SignClass : std::uint8_t { NoSign, Plus, Minus };
// Indexed by the nibble: A, C, E and F say plus, B and D minus, and 0 to 9 are digits and so no
// sign.
constexpr std::array<SignClass, 16> SignOfNibble{NoSign, NoSign, NoSign, NoSign, NoSign, NoSign, NoSign, NoSign,
                                                 NoSign, NoSign, Plus,   Minus,  Plus,   Minus,  Plus,   Plus};

} // namespace

// Callers ask a second time with isSigned true and strict false when the first answer is not
// valid: that tells a sign in an unsigned field from a nibble that is no sign at all, and so picks
// the message.
Sign SignOf(unsigned nibble, bool isSigned, bool strict)
{
    const SignClass sign = SignOfNibble[nibble & 0xF];
    if (sign == NoSign)
        return {};
    const bool negative = sign == Minus;
    // In an unsigned field strict reading accepts F alone. Otherwise each sign nibble passes, and
    // even D counts as plus.
    if (!isSigned)
        return {!strict || nibble == 0xF, false};
    return {true, negative};
}

namespace {

// An empty field is not blank. The blank is 0x40 in EBCDIC and 0x20 in ASCII.
bool isBlank(std::span<const unsigned char> bytes, bool ebcdic)
{
    const unsigned char blank = ebcdic ? 0x40 : 0x20;
    for (unsigned char b : bytes)
        if (b != blank)
            return false;
    return !bytes.empty();
}

// Writes zero with the decimals of the picture, so scale 2 gives 0.00.
void appendZero(TextOut& out, int scale)
{
    AppendDecimal(out, false, "0", 1, scale);
}

// An ASCII overpunched digit: the digit, and whether it says minus; nothing if it is none.
std::optional<std::pair<int, bool>> overpunch(unsigned char c)
{
    if (c == '{')
        return std::pair{0, false};
    if (c >= 'A' && c <= 'I')
        return std::pair{c - 'A' + 1, false};
    if (c == '}')
        return std::pair{0, true};
    if (c >= 'J' && c <= 'R')
        return std::pair{c - 'J' + 1, true};
    if (c >= 0x70 && c <= 0x79)  // as GnuCOBOL writes a negative digit
        return std::pair{c - 0x70, true};
    return std::nullopt;
}

// Reads a DISPLAY number of one digit per byte. With scale 2 the EBCDIC bytes F1 F2 F3 F4 D5 give
// the digits 12345, and zone D on the last one makes it -123.45.
Decoded zoned(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out)
{
    const Picture& pic = *item.picture;
    const bool ebcdic = options.codePage->ebcdic();
    // This has to come before the digit loop, where a blank has neither a valid zone nor the code
    // of a digit and would make the field invalid.
    if (item.blankWhenZero && isBlank(bytes, ebcdic)) {
        appendZero(out, pic.scale);
        return number();
    }
    std::span<const unsigned char> digits = bytes;
    bool negative = false;
    // A separate sign takes a byte of its own at one end. It is cut off here, so that the loop
    // sees digits only.
    if (item.signSeparate) {
        const unsigned char s = item.signLeading ? bytes.front() : bytes.back();
        const unsigned char plus = ebcdic ? 0x4E : '+';
        const unsigned char minus = ebcdic ? 0x60 : '-';
        if (s != plus && s != minus)
            return invalid(BadSign);
        negative = s == minus;
        digits = item.signLeading ? bytes.subspan(1) : bytes.first(bytes.size() - 1);
    }
    const std::size_t n = digits.size();
    // With a separate sign this is n, an index the loop never reaches, so no digit may then carry
    // a sign in its zone or as an overpunch.
    const std::size_t signAt = item.signSeparate ? n : item.signLeading ? 0 : n - 1;
    char text[64];
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = digits[i];
        if (ebcdic) {
            const unsigned zone = b >> 4, digit = b & 0xF;
            if (digit > 9)
                return invalid(BadDigit);
            // Zone F needs no lookup: it is a plain digit, and negative keeps its value. Only the
            // sign position may have another zone.
            if (i == signAt && zone != 0xF) {
                const Sign sign = SignOf(zone, pic.hasSign, options.strictSign);
                if (!sign.valid)
                    return invalid(SignOf(zone, true, false).valid ? UnsignedSign : BadZone);
                negative = sign.negative;
            } else if (zone != 0xF) {
                return invalid(BadZone);
            }
            text[i] = static_cast<char>('0' + digit);
            continue;
        }
        if (b >= '0' && b <= '9') {
            text[i] = static_cast<char>(b);
            continue;
        }
        const auto punched = i == signAt ? overpunch(b) : std::nullopt;
        if (!punched)
            return invalid(BadDigit);
        // Strict reading refuses an overpunch in an unsigned field even when it says plus. Without
        // strict the digit counts and its sign is dropped.
        if (!pic.hasSign && options.strictSign)
            return invalid(UnsignedSign);
        negative = pic.hasSign && punched->second;
        text[i] = static_cast<char>('0' + punched->first);
    }
    AppendDecimal(out, negative, text, n, pic.scale);
    return number();
}

// Each byte of a packed field as its two digit characters, and whether both
// nibbles are digits.
struct PackedPair {
    char digits[2];
    bool valid;
};

// Built at compile time. A nibble above 9 still yields a character, though not a digit: 0x1A gives
// '1' and ':', with valid false. The caller must therefore test valid before it uses the
// characters.
constexpr std::array<PackedPair, 256> packedPairs()
{
    std::array<PackedPair, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = {{static_cast<char>('0' + (b >> 4)), static_cast<char>('0' + (b & 0xF))}, (b >> 4) <= 9 && (b & 0xF) <= 9};
    return table;
}

constexpr std::array<PackedPair, 256> PackedPairs = packedPairs();

// A packed field filled with EBCDIC blanks gets a message of its own. The bytes 40 40 40 pass as
// digits but end in nibble 0, which is no sign, so they arrive here with BadSign. The blank is
// 0x40 whatever the code page.
Decoded badPacked(std::span<const unsigned char> bytes, const char* reason)
{
    return invalid(isBlank(bytes, true) ? "Leerzeichen in gepacktem Feld" : reason);
}

// Two digits per byte, except the last, which holds one digit and the sign nibble: 12 34 5D gives
// 12345 and minus. There must be at least one byte.
Decoded packed(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out)
{
    const Picture& pic = *item.picture;
    char text[64];
    const std::size_t last = bytes.size() - 1;
    // Every byte's two digits by table; whether all were digits is looked at once, after them.
    bool valid = true;
    for (std::size_t i = 0; i < last; ++i) {
        const PackedPair& pair = PackedPairs[bytes[i]];
        valid &= pair.valid;
        std::memcpy(text + 2 * i, pair.digits, 2);
    }
    // The last byte stays out of the table loop because its low nibble is a sign, which the table
    // would count as a bad digit.
    const unsigned high = bytes[last] >> 4, nibble = bytes[last] & 0xF;
    if (!valid || high > 9)
        return badPacked(bytes, BadDigit);
    // Every nibble but the sign. The bytes have to be as many as the picture calls for, pic.digits
    // / 2 + 1, so that pad below comes out as 0 or 1.
    const std::size_t n = 2 * last + 1;
    text[n - 1] = static_cast<char>('0' + high);
    const Sign sign = SignOf(nibble, pic.hasSign, options.strictSign);
    if (!sign.valid)
        return badPacked(bytes, SignOf(nibble, true, false).valid ? UnsignedSign : BadSign);
    // An even digit count leaves the first nibble unused: it must be zero.
    const std::size_t pad = n - static_cast<std::size_t>(pic.digits);
    // Four digits stored as 01 23 4C give n = 5 and pad = 1: the text is 01234, its first
    // character is zero, and 1234 is handed on. With 91 23 4C the field is invalid rather than cut
    // short.
    if (pad == 1 && text[0] != '0')
        return invalid(BadDigit);
    AppendDecimal(out, sign.negative, text + pad, n - pad, pic.scale);
    return number();
}

// Reads one to eight bytes, the first the most significant, as an integer that the picture's scale
// then divides.
Decoded binary(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out)
{
    const Picture& pic = *item.picture;
    std::uint64_t raw = 0;
    for (unsigned char b : bytes)
        raw = raw << 8 | b;
    bool negative = false;
    std::uint64_t magnitude = raw;
    const unsigned bits = static_cast<unsigned>(bytes.size() * 8);
    // The top bit says minus. The bytes FF 85 are 0xFF85; inverted within 16 bits that is 0x7A, or
    // 122, and one more makes 123, so the value is -123.
    if (pic.hasSign && (raw >> (bits - 1)) != 0) {
        negative = true;
        // Shifting a 64-bit value by 64 is undefined, so the full width needs a case of its own.
        const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        magnitude = ((~raw) & mask) + 1;  // two's complement; 2^63 stays exact in unsigned
    }
    // The bytes can hold more than the picture shows: two bytes reach 32767 where four digits end
    // at 9999. Strict reading refuses the surplus for Binary; a Native item may use the whole
    // range of its bytes.
    if (options.strictBinary && item.usage == Usage::Binary) {
        std::uint64_t limit = 1;
        for (int i = 0; i < pic.digits; ++i)
            limit *= 10;
        if (magnitude >= limit)
            return invalid("Wert breiter als PIC");
    }
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, magnitude).ptr;
    AppendDecimal(out, negative, text, static_cast<std::size_t>(end - text), pic.scale);
    return number();
}

// The bytes are gathered most significant first into an integer, so both formats below work on its
// bits and not on the byte order of the machine.
Decoded floating(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out)
{
    std::uint64_t raw = 0;
    for (unsigned char b : bytes)
        raw = raw << 8 | b;
    double value = 0;
    const bool single = item.usage == Usage::Float4;
    if (options.ieeeFloat) {
        if (single) {
            float f;
            const auto bits = static_cast<std::uint32_t>(raw);
            std::memcpy(&f, &bits, sizeof f);
            value = f;
        } else {
            std::memcpy(&value, &raw, sizeof value);
        }
        // Infinities and NaN have no decimal text. The hexadecimal format below has neither, so
        // the test stands in this branch only.
        if (!std::isfinite(value))
            return invalid("keine Zahl");
    } else {
        // IBM hexadecimal: sign, exponent of 16 excess 64, fraction of 24 or 56 bits.
        const unsigned fractionBits = single ? 24 : 56;
        const unsigned top = single ? 24 : 56;
        const bool negative = (raw >> (top + 7)) & 1;
        const int exponent = static_cast<int>((raw >> top) & 0x7F) - 64;
        const std::uint64_t fraction = raw & ((std::uint64_t{1} << fractionBits) - 1);
        // The fraction is an integer here, so its bits come off the exponent again. For 42 64 00
        // 00 the exponent is 0x42 - 64 = 2 and the fraction 0x640000 = 6553600; scaled by 2 to the
        // power 8 - 24 that is 100.
        value = std::ldexp(static_cast<double>(fraction), 4 * exponent - static_cast<int>(fractionBits));
        if (negative)
            value = -value;
    }
    if (value == 0)
        value = 0;  // no minus zero
    char text[40];
    // Without a format to_chars writes the shortest text that reads back as the same double, which
    // may have an exponent, as in 1e+20.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.put(text, static_cast<std::size_t>(end - text));
    return number();
}

// NUL counts as padding just like the blank. The test is made on the decoded character, so it
// holds for each code page.
bool trimmed(char32_t c)
{
    return c == U' ' || c == 0;
}

Decoded plainText(std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out)
{
    const auto& chars = options.codePage->unicode;
    std::size_t first = 0, end = bytes.size();
    // Where all is padding, first runs up to end and the loop at the right finds nothing left, so
    // the result is empty.
    if (options.trim == Trim::Left || options.trim == Trim::Both)
        while (first < end && trimmed(chars[bytes[first]]))
            ++first;
    if (options.trim == Trim::Right || options.trim == Trim::Both)
        while (end > first && trimmed(chars[bytes[end - 1]]))
            --end;
    for (std::size_t i = first; i < end; ++i)
        AppendUtf8(out, chars[bytes[i]]);
    return text();
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// The number an edited field shows, read position by position against its picture.
bool editedNumber(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out)
{
    const Picture& pic = *item.picture;
    const auto& chars = options.codePage->unicode;
    // Each byte is read against the symbol at its own index, so the two lengths must agree.
    if (bytes.size() != pic.symbols.size())
        return false;
    bool blank = true;
    for (unsigned char b : bytes)
        blank = blank && chars[b] == U' ';
    // An entirely blank field reads as zero. It is settled here because a 9 position in the loop
    // does not accept a blank.
    if (blank) {
        appendZero(out, pic.scale);
        return true;
    }
    char digits[64];
    std::size_t n = 0;
    bool negative = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char s = pic.symbols[i];
        const char32_t c = chars[bytes[i]];
        // The first of a run of signs or currency symbols holds no digit; its repeats do. In ---9
        // showing "  -5" the second and third positions give 0, the minus in the third sets the
        // sign, and the result is -5.
        const bool floating = (s == '+' || s == '-' || s == '$') && pic.symbols.find(s) < i;
        // A suppressed position still counts as digit 0, which keeps the scale right: ZZ9.99-
        // showing "  1.50-" gives the digits 00150 and minus, and with scale 2 that becomes -1.50.
        if (s == '9' || s == 'Z' || s == '*' || floating) {
            if (isDigit(c))
                digits[n++] = static_cast<char>(c);
            else if (s != '9' && (c == U' ' || c == U'*' || c == static_cast<char32_t>(s)))
                digits[n++] = '0';
            else
                return false;
            if (floating && c == U'-')
                negative = true;
            // Keeps n well inside the digits buffer; a longer field is shown as text.
            if (n > 38)
                return false;
        } else if (s == '+' || s == '-') {
            if (c == U'-')
                negative = true;
            else if (c != U'+' && c != U' ')
                return false;
        } else if (s == 'C' || s == 'D') {
            // CR and DB take two positions each, and a letter in either one marks the number
            // negative. Blanks leave it positive.
            if (c == U'C' || c == U'R' || c == U'D' || c == U'B')
                negative = true;
            else if (c != U' ')
                return false;
        } else if (s == '.') {
            if (c != U'.' && c != U' ')
                return false;
        } else if (s == '$') {
            if (c != U'$' && c != U' ')
                return false;
        }
        // , B 0 / hold their insertion character or a blank: not part of the number.
    }
    AppendDecimal(out, negative, digits, n, pic.scale);
    return true;
}

} // namespace

// Works out the UTF-8 sequence of all 256 byte values once, so that decoding text is a lookup per
// byte. Without a code page the tables stay unfilled, and text, zoned and edited fields must not
// be decoded.
FieldDecoder::FieldDecoder(const DecodeOptions& options) : m_options(options)
{
    if (!options.codePage)
        return;  // no text to decode: the rules are only being checked
    for (std::size_t b = 0; b < m_utf8.size(); ++b) {
        const char32_t c = options.codePage->unicode[b];
        Sequence& sequence = m_utf8[b];
        TextOut out(sequence.bytes.data());
        AppendUtf8(out, c);
        sequence.length = static_cast<std::uint8_t>(out.at() - sequence.bytes.data());
        sequence.trimmed = trimmed(c);
        // Packs the first UTF-8 byte and two flags into one value. The flags have to lie above the
        // low eight bits, since text() casts the value to char to get the byte back.
        m_narrow[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(sequence.bytes[0]) |
                                                 (sequence.length != 1 ? Wide : 0) | (sequence.trimmed ? Trimmed : 0));
    }
}

// Trims and converts like plainText, but from the tables of the constructor.
void FieldDecoder::text(std::span<const unsigned char> bytes, TextOut& out) const
{
    std::size_t first = 0, end = bytes.size();
    if (m_options.trim == Trim::Left || m_options.trim == Trim::Both)
        while (first < end && (m_narrow[bytes[first]] & Trimmed))
            ++first;
    if (m_options.trim == Trim::Right || m_options.trim == Trim::Both)
        while (end > first && (m_narrow[bytes[end - 1]] & Trimmed))
            --end;
    // Mostly every byte is one character of one byte: all of them so first,
    // and again one by one only where a longer sequence came along.
    char* at = out.at();
    // The flags of all the characters are gathered and tested once after the loop, which keeps the
    // loop free of branches.
    unsigned flags = 0;
    for (std::size_t i = first; i < end; ++i) {
        const std::uint16_t c = m_narrow[bytes[i]];
        *at++ = static_cast<char>(c);
        flags |= c;
    }
    if (!(flags & Wide)) {
        out.moveTo(at);
        return;
    }
    // out has not moved yet, so this pass starts at the same place and overwrites the first one.
    // The ü of an EBCDIC or Latin-1 text needs two bytes, for instance, and so brings the whole
    // field here.
    for (std::size_t i = first; i < end; ++i) {
        const Sequence& sequence = m_utf8[bytes[i]];
        out.put(sequence.bytes.data(), sequence.length);
    }
}

// Takes packed and plain text fields by the short way and leaves the others to DecodeField, with
// the same result for either way.
Decoded FieldDecoder::decode(const Item& item, std::span<const unsigned char> bytes, TextOut& out) const
{
    if (item.usage == Usage::Packed)
        return packed(item, bytes, m_options, out);
    if (item.usage == Usage::Display && item.picture &&
        item.picture->kind != PictureClass::Numeric && item.picture->kind != PictureClass::NumericEdited) {
        text(bytes, out);
        // Spelt out because the member text hides the helper of that name here.
        return {FieldState::Text, ""};
    }
    return DecodeField(item, bytes, m_options, out);
}

// Goes by the item alone: an edited field counts as numeric here even when its bytes turn out to
// be decoded as text.
bool IsNumeric(const Item& item)
{
    if (item.usage == Usage::Float4 || item.usage == Usage::Float8)
        return true;
    return item.picture &&
           (item.picture->kind == PictureClass::Numeric || item.picture->kind == PictureClass::NumericEdited);
}

Decoded DecodeField(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out)
{
    switch (item.usage) {
    case Usage::Packed:
        return packed(item, bytes, options, out);
    case Usage::Binary:
    case Usage::Native:
        return binary(item, bytes, options, out);
    case Usage::Float4:
    case Usage::Float8:
        return floating(item, bytes, options, out);
    case Usage::Display:
        break;
    }
    // A DISPLAY item must have a picture to get this far, as the binary and packed ones need
    // theirs for sign and scale.
    switch (item.picture->kind) {
    case PictureClass::Numeric:
        return zoned(item, bytes, options, out);
    case PictureClass::NumericEdited: {
        // An edited field that does not fit its picture is not Invalid: it is returned as Text
        // with its characters as they stand, written from the same starting point.
        TextOut mark = out;
        if (editedNumber(item, bytes, options, out))
            return number();
        out = mark;
        return plainText(bytes, options, out);
    }
    default:
        return plainText(bytes, options, out);
    }
}

// Appends to out: the string is grown by the most the field can need, written in place and cut to
// what was used. After an Invalid result it has its old length again. It must not be resized while
// the TextOut points into it.
Decoded DecodeField(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, std::string& out)
{
    const std::size_t begin = out.size();
    out.resize(begin + FieldTextRoom(item, bytes.size()));
    TextOut text(out.data() + begin);
    const Decoded decoded = DecodeField(item, bytes, options, text);
    out.resize(static_cast<std::size_t>(text.at() - out.data()));
    return decoded;
}

std::size_t FieldTextRoom(const Item& item, std::size_t bytes)
{
    const int scale = item.picture ? item.picture->scale : 0;
    // Leaves room for digits, sign, point and leading zero, and for the zeros that a scale in
    // either direction can add.
    const std::size_t number = 48 + static_cast<std::size_t>(scale < 0 ? -scale : scale);
    if (item.usage != Usage::Display || !item.picture)
        return number;
    // A character takes at most four bytes in UTF-8. Twenty bytes of text with scale 0 get 80,
    // three bytes get 48.
    return std::max(number, 4 * bytes);
}

namespace {

// How many of the count digits lead with '0': eight at a time, then the rest.
std::size_t leadingZeros(const char* digits, std::size_t count)
{
    constexpr std::uint64_t Zeros = 0x3030303030303030;
    std::size_t k = 0;
    // The eight bytes compared are all alike, so byte order does not matter, and memcpy allows any
    // alignment. A word with another digit in it ends this loop, and the next one finds the place
    // within it.
    for (std::uint64_t word; k + 8 <= count; k += 8) {
        std::memcpy(&word, digits + k, 8);
        if (word != Zeros)
            break;
    }
    while (k < count && digits[k] == '0')
        ++k;
    return k;
}

} // namespace

// Writes digits that have no point of their own. Leading zeros go, while the decimals of the scale
// stay in full: 00150 with scale 2 becomes 1.50. The digits must be characters '0' to '9', as they
// are copied unchecked.
void AppendDecimal(TextOut& out, bool negative, const char* digits, std::size_t count, int scale)
{
    const std::size_t k = leadingZeros(digits, count);
    const std::size_t significant = count - k;
    // Zero is written without a sign, so a negative zero does not show as -0.00. A negative scale
    // adds no zeros to it.
    if (significant == 0) {
        out.put('0');
        if (scale > 0) {
            out.put('.');
            out.fill('0', static_cast<std::size_t>(scale));
        }
        return;
    }
    if (negative)
        out.put('-');
    // A negative scale appends zeros: 12 with scale -2 is 1200.
    if (scale <= 0) {
        out.put(digits + k, significant);
        out.fill('0', static_cast<std::size_t>(-scale));
        return;
    }
    const auto fraction = static_cast<std::size_t>(scale);
    // With scale 2, 12345 splits into 123 and 45. Where no whole digits are left, zeros fill the
    // gap: 5 with scale 3 becomes 0.005.
    if (significant > fraction) {
        out.put(digits + k, significant - fraction);
        out.put('.');
        out.put(digits + count - fraction, fraction);
    } else {
        out.put("0.", 2);
        out.fill('0', fraction - significant);
        out.put(digits + k, significant);
    }
}

namespace {

// A decimal text as sign, whole digits without leading zeros and fraction
// without trailing zeros; nothing when it is no decimal.
std::optional<std::string> canonical(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string whole, fraction;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Only the first point is taken; a second one falls through to the end and makes the text
        // no decimal.
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            (point ? fraction : whole) += c;
        else
            return std::nullopt;
    }
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    // When find_first_not_of finds nothing the whole part is all zeros, or empty, and is erased
    // entirely.
    whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Comes before the sign is added, so -0.00 and 0 are the same.
    if (whole.empty() && fraction.empty())
        return std::string("0");
    // The point is written even without a fraction: "+007.50" becomes "7.5" and "7" becomes "7.".
    // This form serves for comparing only.
    return (negative ? "-" : "") + whole + "." + fraction;
}

} // namespace

// Compares by value and without rounding, so 1.50 equals 01.5. Texts that are no decimals are
// never the same, not even when they are identical.
bool SameDecimal(const std::string& a, const std::string& b)
{
    const auto x = canonical(a), y = canonical(b);
    return x && y && *x == *y;
}

// Writes one to four bytes, the first telling the length and the others carrying six bits each.
// U+00FC becomes C3 BC: 0xFC >> 6 is 3, and the low six bits are 0x3C.
void AppendUtf8(TextOut& out, char32_t c)
{
    if (c < 0x80) {
        out.put(static_cast<char>(c));
    } else if (c < 0x800) {
        out.put(static_cast<char>(0xC0 | (c >> 6)));
        out.put(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.put(static_cast<char>(0xE0 | (c >> 12)));
        out.put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.put(static_cast<char>(0xF0 | (c >> 18)));
        out.put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.put(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace layout
