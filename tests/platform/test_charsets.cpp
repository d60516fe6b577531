/*
 * Checks the byte maps between code page 850 and Windows-1252, and the conversions between
 * Windows-1252 and UTF-8, against the C library's iconv as an independent reference. iconvByte
 * converts one byte at a time, and its empty result marks a character the target lacks; the tests
 * over all 256 byte values use that result to choose between an exact comparison and a rule for
 * the fallback. Buffer conversion and malformed UTF-8 are checked with literal cases instead.
 */
#include "platform/charsets.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <string>

namespace {

// One byte through the C library's iconv; nothing when the target lacks the character.
std::optional<std::string> iconvByte(const char* to, const char* from, unsigned char byte)
{
    const iconv_t cd = ::iconv_open(to, from);
    // A converter that cannot be opened gives the same empty result as a character the target
    // lacks; the count in the round-trip test would then stay at 0 and fail.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1))
        return std::nullopt;
    // iconv moves outPtr past what it wrote, so the distance from out is the length of the result.
    return std::string(out, outPtr);
}

} // namespace

TEST(Charsets, MapsAgreeWithIconvWhereBothCodePagesHoldTheCharacter)
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const unsigned char ansi = platform::oemToAnsiMap()[byte];
        const unsigned char oem = platform::ansiToOemMap()[byte];
        if (const auto expected = iconvByte("CP1252", "IBM850", byte))
            EXPECT_EQ(std::string(1, static_cast<char>(ansi)), *expected) << "oem " << b;
        else
            EXPECT_GE(ansi, 0x20) << "oem " << b << " falls back to a control byte";
        if (const auto expected = iconvByte("IBM850", "CP1252", byte))
            EXPECT_EQ(std::string(1, static_cast<char>(oem)), *expected) << "ansi " << b;
        else
            EXPECT_GE(oem, 0x20) << "ansi " << b << " falls back to a control byte";
        // The lower half must map to itself both ways, control bytes included.
        if (b < 0x80) {
            EXPECT_EQ(ansi, byte);
            EXPECT_EQ(oem, byte);
        }
    }
}

TEST(Charsets, OemRoundTripIsExactWhereAnsiHoldsTheCharacter)
{
    int exact = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (!iconvByte("CP1252", "IBM850", byte))
            continue;
        // For example 0x81 (ü) goes to 0xFC and back to 0x81.
        EXPECT_EQ(platform::ansiToOemMap()[platform::oemToAnsiMap()[byte]], byte) << b;
        ++exact;
    }
    // Code page 850 holds all of Latin-1 and ƒ: everything but the 31 line and block characters.
    EXPECT_EQ(exact, 256 - 31);
}

TEST(Charsets, ConvertsBuffersInPlace)
{
    unsigned char text[] = {'M', 0x81, 'l', 'l', 0xE1};  // "Müllß" in code page 850
    platform::oemToAnsi(text, sizeof text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), sizeof text), "M\xFCll\xDF");
    platform::ansiToOem(text, sizeof text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), sizeof text), "M\x81ll\xE1");
}

TEST(Charsets, AnsiToUtf8AgreesWithIconvAndKeepsTheUndefinedBytes)
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string utf8 = platform::ansiToUtf8(std::string(1, static_cast<char>(byte)));
        if (const auto expected = iconvByte("UTF-8", "CP1252", byte)) {
            EXPECT_EQ(utf8, *expected) << b;
        } else {
            // 0x81, 0x8D, 0x8F, 0x90, 0x9D: the C1 control of the same number.
            EXPECT_EQ(utf8, std::string({static_cast<char>(0xC2), static_cast<char>(byte)})) << b;
        }
        // The undefined bytes come back as well: 0x81 becomes C2 81, then 0x81 again.
        EXPECT_EQ(platform::utf8ToAnsi(utf8), std::string(1, static_cast<char>(byte))) << b;
    }
    // The literal is split because a hex escape takes in all hex digits after it, so the e would
    // join \xDF.
    EXPECT_EQ(platform::ansiToUtf8("Stra\xDF" "e \x80" "5"), "Straße €5");
}

TEST(Charsets, Utf8ToAnsiReplacesWhatWindows1252LacksOrWhatIsBroken)
{
    // A valid sequence cut short gives one '?' for all its bytes, as E2 82 before b does; bytes
    // that cannot start or continue a valid sequence give one each, so C0 AF gives two.
    const struct {
        const char* utf8;
        const char* ansi;
    } cases[] = {
        {"Größe", "Gr\xF6\xDF" "e"},
        {"„Zitat“ – …", "\x84Zitat\x93 \x96 \x85"},
        {"\xC2\x80", "?"},           // U+0080: 1252 puts the Euro sign there
        {"Ω", "?"},
        {"😀", "?"},
        {"a\xFF" "b", "a?b"},        // a byte that never starts UTF-8
        {"a\xC3", "a?"},             // truncated at the end
        {"a\xE2\x82" "b", "a?b"},    // truncated before a plain character
        {"\xC0\xAF", "??"},          // overlong
        {"\xED\xA0\x80", "???"},     // a surrogate
        {"\x80" "x", "?x"},          // a stray continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
}
