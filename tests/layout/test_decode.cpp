/*
 * Checks field and record decoding in two ways: against tables of hex bytes with the text they
 * should give, and against a small encoder that lays numbers into bytes. The table tests build one
 * field from its clauses and decode it alone. The property tests draw a Model, from which
 * modelClauses writes the copybook entry, encode the bytes and modelText the expected text, so
 * these must agree on digits, scale and sign. One property test goes from value to bytes and back,
 * the other from random bytes to text and back to bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "layout/fielddecode.h"
#include "layout/recorddecode.h"
#include "layouttest.h"

using namespace layout;

namespace {

std::vector<unsigned char> hexBytes(const std::string& hex)
{
    std::vector<unsigned char> out;
    // The bound i + 1 < size guarantees a full pair of digits, so an odd digit at the end is
    // dropped. "F1F2C3" gives the three bytes F1, F2 and C3.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        // Stepping back one before the loop adds two moves on by a single character, which skips
        // exactly the blank and lets pairs be grouped with spaces.
        if (hex[i] == ' ')
            --i;
        else
            out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Parses the clauses as the only entry of a copybook, a level 01 named F, and returns that entry.
// The clauses must form one entry, because only the first record is kept.
Item itemOf(std::string clauses)
{
    // Entries from modelClauses already end in a period and a line break. Both are stripped here
    // so that the period added below is the only one.
    while (!clauses.empty() && (clauses.back() == '\n' || clauses.back() == '.'))
        clauses.pop_back();
    const auto records = ParseCopybook("01 F " + clauses + ".", "T.cpy");
    return records.front();
}

// One row of the decode table. The defaults stand for EBCDIC with the lenient settings, so a row
// names the trailing flags only as far as the one it changes.
struct Case {
    const char* clauses;
    const char* hex;
    const char* expected;  // nullptr: invalid
    bool ebcdic = true;
    bool strictSign = false;
    bool strictBinary = false;
    bool ieee = false;
};

std::string decoded(const Case& c, FieldState* state = nullptr)
{
    DecodeOptions options;
    options.codePage = c.ebcdic ? &layouttest::Ebcdic037() : &layouttest::Ascii();
    options.strictSign = c.strictSign;
    options.strictBinary = c.strictBinary;
    options.ieeeFloat = c.ieee;
    const auto bytes = hexBytes(c.hex);
    std::string out;
    const Decoded d = DecodeField(itemOf(c.clauses), bytes, options, out);
    if (state)
        *state = d.state;
    // Invalid fields come back as a marker instead of the text, so a row expecting nullptr can be
    // compared as a string like the others.
    return d.state == FieldState::Invalid ? std::string("<invalid>") : out;
}

TEST(DecodeField, ReadsEachUsageExactly)
{
    // The same bytes appear under several settings to pin what each flag changes. 123C in an
    // unsigned packed field reads as 123, but is invalid once strictSign is set; FFFF in PIC 9(4)
    // COMP reads as 65535, but is invalid under strictBinary, while COMP-5 keeps it. The scale
    // comes from the picture alone: 000001950C with V99 has the digits 1950 and two decimals,
    // hence 19.50, and 123C with PP gains two zeros, hence 12300.
    const Case cases[] = {
        // Packed: sign nibbles, scale, 38 digits, minus zero, bad nibbles, spaces.
        {"PIC S9(3) COMP-3", "123C", "123"},
        {"PIC S9(3) COMP-3", "123D", "-123"},
        {"PIC S9(3) COMP-3", "123B", "-123"},
        {"PIC S9(3) COMP-3", "123A", "123"},
        {"PIC S9(3) COMP-3", "000D", "0"},
        {"PIC S9(7)V99 COMP-3", "000001950C", "19.50"},
        {"PIC S9(7)V99 COMP-3", "000000050D", "-0.50"},
        {"PIC S9(4)V99 COMP-3", "0000000C", "0.00"},
        {"PIC 9(3) COMP-3", "123F", "123"},
        {"PIC 9(3) COMP-3", "123C", "123"},
        {"PIC 9(3) COMP-3", "123C", nullptr, true, true},
        {"PIC 9(3) COMP-3", "123D", "123"},
        {"PIC 9(3) COMP-3", "123F", "123", true, true},
        {"PIC S9(4) COMP-3", "01234C", "1234"},
        {"PIC S9(4) COMP-3", "51234C", nullptr},
        {"PIC S9(3) COMP-3", "1A3C", nullptr},
        {"PIC S9(3) COMP-3", "1234", nullptr},
        {"PIC S9(3) COMP-3", "4040", nullptr},
        {"PIC S9(38) COMP-3", "0999999999999999999999999999999999999999D"[0] ? "099999999999999999999999999999999999999D" : "",
         "-99999999999999999999999999999999999999"},
        {"PIC SV9(5) COMP-3", "12345C", "0.12345"},
        {"PIC S9(3)PP COMP-3", "123C", "12300"},
        {"PIC SPP9(2) COMP-3", "012C", "0.0012"},
        // Zoned EBCDIC: sign in the last or first zone, unsigned with a sign zone.
        {"PIC S9(3)", "F1F2C3", "123"},
        {"PIC S9(3)", "F1F2D3", "-123"},
        {"PIC S9(3)", "F1F2F3", "123"},
        {"PIC S9(3)V9", "F1F2F3D4", "-123.4"},
        {"PIC S9(3) SIGN LEADING", "D1F2F3", "-123"},
        {"PIC 9(3)", "F1F2C3", "123"},
        {"PIC 9(3)", "F1F2C3", nullptr, true, true},
        {"PIC 9(3)", "F1F2D3", "123"},
        {"PIC 9(3)", "F1C2F3", nullptr},
        {"PIC 9(3)", "F1FAF3", nullptr},
        {"PIC 9(3)", "404040", nullptr},
        {"PIC 9(3) BLANK WHEN ZERO", "404040", "0"},
        {"PIC S9(3) SIGN LEADING SEPARATE", "60F1F2F3", "-123"},
        {"PIC S9(3) SIGN TRAILING SEPARATE", "F1F2F34E", "123"},
        {"PIC S9(3) SIGN TRAILING SEPARATE", "F1F2F340", nullptr},
        // Zoned ASCII: overpunch letters and the GnuCOBOL form.
        {"PIC S9(3)", "313244", "124", false},
        {"PIC S9(3)", "313242", "122", false},
        {"PIC S9(3)", "31327B", "120", false},
        {"PIC S9(3)", "31327D", "-120", false},
        {"PIC S9(3)", "31324B", "-122", false},
        {"PIC S9(3)", "313274", "-124", false},
        {"PIC S9(3)", "313270", "-120", false},
        {"PIC S9(3)", "313249", "129", false},
        {"PIC S9(3)", "313252", "-129", false},
        {"PIC S9(3)", "313233", "123", false},
        {"PIC 9(3)", "313241", "121", false},
        {"PIC 9(3)", "31324A", "121", false},
        {"PIC 9(3)", "313241", nullptr, false, true},
        {"PIC 9(3)", "313220", nullptr, false},
        {"PIC S9(3) SIGN LEADING", "413233", "123", false},
        {"PIC S9(3) SIGN LEADING", "7A3233", nullptr, false},
        {"PIC S9(3) SIGN LEADING SEPARATE", "2D313233", "-123", false},
        // Binary: signed, unsigned, wider than the picture.
        {"PIC S9(4) COMP", "FFFF", "-1"},
        {"PIC S9(4) COMP", "8000", "-32768"},
        {"PIC 9(4) COMP", "FFFF", "65535"},
        {"PIC 9(4) COMP", "FFFF", nullptr, true, false, true},
        {"PIC 9(4) COMP-5", "FFFF", "65535", true, false, true},
        {"PIC 9(4) BINARY", "270F", "9999", true, false, true},
        {"PIC S9(7)V99 COMP", "FFFFFF9C", "-1.00"},
        {"PIC S9(18) COMP", "8000000000000000", "-9223372036854775808"},
        {"PIC 9(18) COMP", "FFFFFFFFFFFFFFFF", "18446744073709551615"},
        // Floating point: IBM hexadecimal and IEEE.
        {"COMP-1", "41100000", "1"},
        {"COMP-1", "C2640000", "-100"},
        {"COMP-1", "40800000", "0.5"},
        {"COMP-2", "4110000000000000", "1"},
        {"COMP-2", "0000000000000000", "0"},
        {"COMP-2", "8000000000000000", "0"},
        {"COMP-1", "3FC00000", "1.5", true, false, false, true},
        {"COMP-2", "C004000000000000", "-2.5", true, false, false, true},
        {"COMP-1", "7FC00000", nullptr, true, false, false, true},
        // Text, trimmed on the right by default.
        {"PIC X(5)", "C1C2404000", "AB"},
        {"PIC X(5)", "C1C2F0F1F2", "AB012"},
        {"PIC X(3)", "4A5A5F", "¢!¬"},
        {"PIC X(4)", "41424320", "ABC", false},
        // Edited: its number where it has one, its text where not.
        {"PIC ZZ9.99", "4040F14BF5F0", "1.50"},
        {"PIC ZZ9.99-", "4040F14BF5F060", "-1.50"},
        {"PIC ZZ9.99CR", "4040F14BF5F0C3D9", "-1.50"},
        {"PIC ---9", "4060F1F2", "-12"},
        {"PIC $,$$9.99", "4040405BF14BF0F0", "1.00"},
        {"PIC $,$$9.99", "405BF9F9F94BF9F9", "999.99"},
        {"PIC ZZ9", "404040", "0"},
        {"PIC ZZ9", "C1C2C3", "ABC"},
    };
    for (const Case& c : cases) {
        // The trace names clauses and bytes, since the rows share one EXPECT and its location
        // alone would not tell them apart.
        SCOPED_TRACE(std::string(c.clauses) + " " + c.hex);
        EXPECT_EQ(decoded(c), c.expected ? c.expected : "<invalid>");
    }
}

TEST(DecodeField, TrimsAsAsked)
{
    DecodeOptions options;
    options.codePage = &layouttest::Ebcdic037();
    // In EBCDIC these are blank, NUL, A, blank, B, blank, NUL. Both ends mix blanks with NUL, so
    // trimming has to remove either one in whatever order they come, and must leave the blank
    // between A and B.
    const auto bytes = hexBytes("4000C140C24000");
    const std::pair<Trim, const char*> cases[] = {
        {Trim::None, std::string(" \0A B \0", 7).c_str()}, {Trim::Left, "A B \0"}, {Trim::Right, " \0A B"}, {Trim::Both, "A B"}};
    // The lengths are given because the texts hold NUL characters, at which a plain C string would
    // end. Untrimmed text has 7 characters, and trimming either side alone leaves 5.
    const std::string expected[] = {std::string(" \0A B \0", 7), std::string("A B \0", 5), std::string(" \0A B", 5), "A B"};
    for (std::size_t i = 0; i < 4; ++i) {
        options.trim = cases[i].first;
        std::string out;
        (void)DecodeField(itemOf("PIC X(7)"), bytes, options, out);
        EXPECT_EQ(out, expected[i]);
    }
}

TEST(Decimal, SameDecimalComparesValues)
{
    // Equality is by value: trailing decimals, leading zeros, a plus sign and the sign of zero
    // make no difference.
    EXPECT_TRUE(SameDecimal("19", "19.00"));
    EXPECT_TRUE(SameDecimal("+019.0", "19"));
    EXPECT_TRUE(SameDecimal("-0", "0.00"));
    EXPECT_FALSE(SameDecimal("19.01", "19"));
    EXPECT_FALSE(SameDecimal("-1", "1"));
    // Text that is not a number equals nothing, not even the same text.
    EXPECT_FALSE(SameDecimal("A", "A"));
}

// ---- The plain model: how a COBOL program lays a value into bytes -----------

struct Model {
    enum Kind { Packed, ZonedEbcdic, ZonedAscii, ZonedGnu, SeparateEbcdic, Binary, Native, Count };
    Kind kind;
    int digits, scale;
    bool isSigned, leading;
};

std::string modelClauses(const Model& m, const std::string& name)
{
    // The digits before the point are what the scale leaves over. Signed, with digits 5 and scale
    // 2, this gives S9(3), and the part after the V is added below.
    std::string pic = std::string(m.isSigned ? "S" : "") + "9(" + std::to_string(m.digits - std::max(0, m.scale)) + ")";
    // When all digits are decimals the picture would start with 9(0), so the integer part is left
    // out and the result reads like SV9(5).
    if (m.digits - std::max(0, m.scale) == 0)
        pic = m.isSigned ? "S" : "";
    if (m.scale > 0)
        pic += "V9(" + std::to_string(m.scale) + ")";
    std::string clauses = "05 " + name + " PIC " + pic;
    switch (m.kind) {
    case Model::Packed:
        return clauses + " COMP-3.\n";
    case Model::Binary:
        return clauses + " COMP.\n";
    case Model::Native:
        return clauses + " COMP-5.\n";
    case Model::SeparateEbcdic:
        return clauses + (m.leading ? " SIGN LEADING SEPARATE.\n" : " SIGN TRAILING SEPARATE.\n");
    // The zoned kinds share their clauses and differ only in bytes. A trailing sign is the default
    // in COBOL and so needs no SIGN clause.
    default:
        return clauses + (m.leading ? " SIGN LEADING.\n" : ".\n");
    }
}

// digits: exactly m.digits decimal digits.
std::vector<unsigned char> encode(const Model& m, const std::string& digits, bool negative)
{
    std::vector<unsigned char> out;
    // An unsigned field has nowhere to put a minus, so negative is ignored for it.
    const bool minus = negative && m.isSigned;
    switch (m.kind) {
    case Model::Packed: {
        // The sign takes the last half byte, so the digits before it must be odd in number to fill
        // whole bytes. 1234 becomes 01234 and then 01 23 4C.
        std::string nibbles = (digits.size() % 2 == 0 ? "0" : "") + digits;
        for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2)
            out.push_back(static_cast<unsigned char>((nibbles[i] - '0') << 4 | (nibbles[i + 1] - '0')));
        // The loop above stops short of the last digit, which shares its byte with the sign: C for
        // plus, D for minus, F for an unsigned field.
        out.push_back(static_cast<unsigned char>((nibbles.back() - '0') << 4 | (m.isSigned ? (minus ? 0xD : 0xC) : 0xF)));
        return out;
    }
    case Model::Binary:
    case Model::Native: {
        // The digits must fit 64 bits, as stoull throws beyond that. randomModel keeps binary
        // fields to 18 digits for this reason.
        std::uint64_t v = std::stoull(digits);
        if (minus)
            v = ~v + 1;
        // COBOL's usual widths: up to 4 digits take 2 bytes, up to 9 take 4, and more take 8.
        const std::size_t size = m.digits <= 4 ? 2 : m.digits <= 9 ? 4 : 8;
        // The highest byte goes first, for COMP and COMP-5 alike. Minus one in two bytes is FF FF,
        // since the negation above is two's complement and the cast keeps the low 8 bits of each
        // shift.
        for (std::size_t i = 0; i < size; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * (size - 1 - i))));
        return out;
    }
    case Model::SeparateEbcdic:
        for (char d : digits)
            out.push_back(static_cast<unsigned char>(0xF0 | (d - '0')));
        // The separate sign is a byte of its own, 60 for minus and 4E for plus, so the field is
        // one byte longer than its digits.
        out.insert(m.leading ? out.begin() : out.end(), minus ? 0x60 : 0x4E);
        return out;
    default:
        break;
    }
    for (char d : digits)
        out.push_back(static_cast<unsigned char>(m.kind == Model::ZonedEbcdic ? 0xF0 | (d - '0') : d));
    if (!m.isSigned)
        return out;
    // An overpunched sign shares the byte of the first or last digit, so that byte is rewritten in
    // place and the length stays the same.
    unsigned char& s = m.leading ? out.front() : out.back();
    // The low half byte holds the digit in both codes: F3 and 33 both give 3. It has to be read
    // before the byte is overwritten.
    const int d = s & 0xF;
    // Each form changes the zone in its own way. For a last digit of 4, EBCDIC has C4 or D4 and
    // ASCII overpunch has D or M. The third form leaves a positive digit as it is and turns a
    // negative one into 74.
    if (m.kind == Model::ZonedEbcdic)
        s = static_cast<unsigned char>((minus ? 0xD0 : 0xC0) | d);
    else if (m.kind == Model::ZonedAscii)
        s = static_cast<unsigned char>(minus ? (d == 0 ? '}' : 'J' + d - 1) : (d == 0 ? '{' : 'A' + d - 1));
    else if (minus)
        s = static_cast<unsigned char>(0x70 + d);
    return out;
}

// The value's decimal text: leading zeros dropped, the scale kept, no minus on zero.
std::string modelText(const std::string& digits, bool negative, int scale)
{
    std::string whole = digits;
    // For a value of all zeros the search returns npos. The min turns that into the full length,
    // and the text becomes empty, which is how zero is recognised.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    const bool zero = whole.empty();
    std::string text;
    if (scale > 0) {
        // Padding to one digit more than the scale guarantees a digit before the point. 050 with
        // scale 2 is stripped to 50, padded to 050 and written as 0.50.
        while (whole.size() < static_cast<std::size_t>(scale) + 1)
            whole.insert(0, "0");
        text = whole.substr(0, whole.size() - scale) + "." + whole.substr(whole.size() - scale);
    } else {
        text = zero ? "0" : whole + std::string(static_cast<std::size_t>(-scale), '0');
    }
    return (negative && !zero ? "-" : "") + text;
}

Model randomModel(std::mt19937& rng)
{
    Model m{};
    m.kind = static_cast<Model::Kind>(rng() % Model::Count);
    // Binary fields stop at 18 digits so that the value fits 8 bytes; the other kinds go up to 38.
    const int most = m.kind == Model::Binary || m.kind == Model::Native ? 18 : 38;
    m.digits = 1 + static_cast<int>(rng() % static_cast<unsigned>(most));
    // The scale runs from 0 to the digit count inclusive, so fields made only of decimals occur
    // too.
    m.scale = static_cast<int>(rng() % static_cast<unsigned>(m.digits + 1));
    // A separate sign needs an S in the picture, so that kind is always signed.
    m.isSigned = m.kind == Model::SeparateEbcdic || rng() % 2;
    // Packed and binary fields have no choice of sign position, so leading is kept off for them.
    m.leading = rng() % 3 == 0 && m.kind != Model::Packed && m.kind != Model::Binary && m.kind != Model::Native;
    return m;
}

bool asciiKind(Model::Kind k)
{
    return k == Model::ZonedAscii || k == Model::ZonedGnu;
}

TEST(DecodeRecord, PropertyRandomLayoutsGiveTheirValuesBack)
{
    std::mt19937 rng(2022);
    for (int round = 0; round < 2000; ++round) {
        const bool ascii = rng() % 2;
        std::string copybook = "01 REC.\n";
        std::vector<unsigned char> record;
        std::vector<std::string> expected;
        const int fields = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < fields; ++i) {
            Model m = randomModel(rng);
            // A record is decoded with one code page, so kinds that depend on the character code
            // are drawn again until they suit it. Packed and binary fields look the same under
            // either and are accepted at once.
            while (asciiKind(m.kind) != ascii && (m.kind == Model::ZonedAscii || m.kind == Model::ZonedGnu ||
                                                   m.kind == Model::ZonedEbcdic || m.kind == Model::SeparateEbcdic))
                m = randomModel(rng);
            std::string digits;
            for (int d = 0; d < m.digits; ++d)
                digits += static_cast<char>('0' + rng() % 10);
            // One field in five is all nines or all zeros, limits that random digits would hardly
            // reach for long fields. A negative zero can arise here, and modelText expects it
            // without a minus.
            if (rng() % 5 == 0)
                digits = std::string(static_cast<std::size_t>(m.digits), rng() % 2 ? '9' : '0');
            const bool negative = m.isSigned && rng() % 2;
            if (m.kind == Model::Binary || m.kind == Model::Native) {
                // A binary field holds the digits its width allows.
                if (m.digits == 18 && digits > "922337203685477580")
                    digits[0] = '8';
            }
            copybook += modelClauses(m, "F" + std::to_string(i));
            const auto bytes = encode(m, digits, negative);
            record.insert(record.end(), bytes.begin(), bytes.end());
            expected.push_back(modelText(digits, negative, m.scale));
        }
        SCOPED_TRACE(copybook);
        const FieldTable table = layouttest::Table(copybook);
        // The length computed from the copybook must equal the bytes laid out. Otherwise the
        // fields would be read from the wrong offsets and the comparisons below would mean
        // nothing.
        ASSERT_EQ(table.length, static_cast<std::int64_t>(record.size()));
        RecordOptions options;
        options.decode.codePage = ascii ? &layouttest::Ascii() : &layouttest::Ebcdic037();
        // The strict settings are on because the model writes only proper signs and values within
        // the picture, so not one field may be rejected.
        options.decode.strictSign = true;
        options.decode.strictBinary = true;
        RecordDecoder decoder(table, options);
        ASSERT_TRUE(decoder.decode(record, false));
        EXPECT_TRUE(decoder.invalid().empty());
        for (int i = 0; i < fields; ++i) {
            // Each field is a single elementary item, so slot i is field i.
            EXPECT_EQ(decoder.slot(i).state, FieldState::Number);
            EXPECT_EQ(decoder.text(i), expected[static_cast<std::size_t>(i)]);
        }
    }
}

// The decimal digits, sign and scale a decoded text says.
struct Said {
    std::string digits;
    bool negative = false;
};
Said said(std::string text, int scale)
{
    Said s;
    if (!text.empty() && text[0] == '-') {
        s.negative = true;
        text.erase(0, 1);
    }
    const auto point = text.find('.');
    if (point != std::string::npos)
        text.erase(point, 1);
    // The decimals in the text must match the scale exactly. For 19.50 the point is at 2 and four
    // digits remain without it, which makes 2 decimals.
    EXPECT_EQ(point == std::string::npos ? 0 : static_cast<int>(text.size() - point), std::max(scale, 0));
    s.digits = text;
    return s;
}

TEST(DecodeField, PropertyRandomBytesDecodeOnlyToWhatTheyHold)
{
    std::mt19937 rng(4711);
    DecodeOptions options;
    options.codePage = &layouttest::Ebcdic037();
    for (int round = 0; round < 20000; ++round) {
        Model m = randomModel(rng);
        // The code page here is EBCDIC, so an ASCII kind is turned into its EBCDIC counterpart.
        // The digits, scale and sign already drawn stay valid for it.
        if (asciiKind(m.kind))
            m.kind = Model::ZonedEbcdic;
        // Cuts off "05 F ", five characters, because itemOf puts its own level and name in front.
        const Item item = itemOf(modelClauses(m, "F").substr(5));
        std::vector<unsigned char> bytes(static_cast<std::size_t>(StorageSize(item)));
        // A quarter of the bytes are forced to be EBCDIC digits. With purely random bytes, zoned
        // fields would nearly always be invalid and hardly reach the comparison below.
        for (auto& b : bytes)
            b = static_cast<unsigned char>(rng() % 4 == 0 ? 0xF0 | rng() % 10 : rng());
        options.strictSign = rng() % 2;
        std::string out;
        const Decoded d = DecodeField(item, bytes, options, out);
        if (d.state == FieldState::Invalid) {
            // A rejected field must leave no partly written text behind.
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(d.state, FieldState::Number);
        // Laid out again by the model, the value gives the same bytes but for the sign's own form.
        const Said s = said(out, m.scale);
        // Leading zeros go first, so that the width check counts only significant digits. The
        // zeros of the picture are put back before encoding.
        std::string digits = s.digits == "0" ? std::string() : s.digits;
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        // Only binary storage can hold more than its picture says: FFFF in PIC 9(4) gives 65535,
        // five digits. encode could not lay those out for this model, so the round ends here.
        if (static_cast<int>(digits.size()) > m.digits) {
            ASSERT_TRUE(m.kind == Model::Binary || m.kind == Model::Native) << out;
            continue;  // a binary value wider than its picture, kept as it is
        }
        digits.insert(0, static_cast<std::size_t>(m.digits) - digits.size(), '0');
        auto again = encode(m, digits, s.negative);
        auto original = bytes;
        // Several sign codes mean the same, and a negative zero comes back as a plus. The half
        // byte with the sign is therefore masked on both sides, while the digit next to it is
        // still compared.
        if (m.kind == Model::Packed) {
            again.back() &= 0xF0;
            original.back() &= 0xF0;
        } else if (m.kind == Model::ZonedEbcdic) {
            auto& a = m.leading ? again.front() : again.back();
            auto& o = m.leading ? original.front() : original.back();
            a &= 0x0F;
            o &= 0x0F;
        }
        EXPECT_EQ(again, original) << out;
    }
}

} // namespace
