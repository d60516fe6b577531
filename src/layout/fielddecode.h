#pragma once
// One elementary field's bytes read as the value they hold: zoned, packed and
// binary decimals exactly (digits and a scale, no binary floating point),
// COMP-1 and COMP-2 floating point, and text through a code page.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "layout/copybook.h"

namespace layout {

// The characters of a code page's 256 bytes, and whether its digits and
// signs are EBCDIC (F0-F9, sign zones C and D) or ASCII ('0'-'9', the
// overpunch letters).
struct CodePage {
    std::array<char32_t, 256> chars{};
    bool ebcdic = true;
};

// Windows-1252, for files already on a PC.
[[nodiscard]] const CodePage& Cp1252CodePage();
// US-ASCII: bytes above 0x7F stand for themselves as Latin-1.
[[nodiscard]] const CodePage& AsciiCodePage();

enum class Trim { None, Left, Right, Both };

struct DecodeOptions {
    const CodePage* codePage = nullptr;
    Trim trim = Trim::Right;
    bool strictSign = false;    // an unsigned field takes only the F zone or sign
    bool strictBinary = false;  // a binary value wider than its digits is invalid
    bool ieeeFloat = false;     // COMP-1 and COMP-2 as IEEE 754 (big-endian) instead of IBM hexadecimal
};

enum class FieldState : std::uint8_t {
    Missing,  // past the record's end, or not reached: null
    Omitted,  // a REDEFINES branch the rules leave out: not written
    Text,
    Number,
    Invalid,
};

struct Decoded {
    FieldState state = FieldState::Missing;
    const char* reason = "";  // why the field is invalid
};

// Appends the value's text to out: UTF-8 for text, the decimal number with
// its scale ("-12.50", "0.00") for numbers; nothing for an invalid field.
Decoded DecodeField(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, std::string& out);

// Whether the field's value is a number (the numeric pictures and floating point).
[[nodiscard]] bool IsNumeric(const Item& item);

// The decimal text of digits (most significant first) with a sign and a
// scale: leading zeros dropped, the scale kept, minus zero as zero.
void AppendDecimal(std::string& out, bool negative, const char* digits, std::size_t count, int scale);

// Whether two decimal texts ("19", "19.00", "+019.0") hold the same number.
[[nodiscard]] bool SameDecimal(const std::string& a, const std::string& b);

// Appends code point c as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

} // namespace layout
