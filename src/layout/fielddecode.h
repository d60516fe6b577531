#pragma once
// One elementary field's bytes read as the value they hold: zoned, packed and
// binary decimals exactly (digits and a scale, no binary floating point),
// COMP-1 and COMP-2 floating point, and text through a code page.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "layout/copybook.h"
#include "platform/codepages.h"

namespace layout {

enum class Trim { None, Left, Right, Both };

struct DecodeOptions {
    // Text and zoned digits: an EBCDIC page reads F0-F9 and the sign zones C
    // and D, a PC page '0'-'9' and the overpunch letters.
    const platform::CodePage* codePage = nullptr;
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

// Decoded text going into a buffer that has room for it (FieldTextRoom):
// a piece goes in as a whole, not byte by byte.
class TextOut {
public:
    explicit TextOut(char* at) : m_at(at) {}
    void put(char c) { *m_at++ = c; }
    void put(const char* text, std::size_t count)
    {
        copy(m_at, text, count);
        m_at += count;
    }
    void fill(char c, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_at[i] = c;
        m_at += count;
    }
    [[nodiscard]] char* at() const { return m_at; }
    // The text now ends at at (written there directly).
    void moveTo(char* at) { m_at = at; }

private:
    // A field's text is a few bytes: two overlapping word moves of its size
    // class copy it whole, without the library call a memcpy of unknown size is.
    template <class Word>
    static void copyWords(char* to, const char* from, std::size_t count)
    {
        Word head, tail;
        std::memcpy(&head, from, sizeof(Word));
        std::memcpy(&tail, from + count - sizeof(Word), sizeof(Word));
        std::memcpy(to, &head, sizeof(Word));
        std::memcpy(to + count - sizeof(Word), &tail, sizeof(Word));
    }
    static void copy(char* to, const char* from, std::size_t count)
    {
        if (count > 16)
            std::memcpy(to, from, count);
        else if (count >= 8)
            copyWords<std::uint64_t>(to, from, count);
        else if (count >= 4)
            copyWords<std::uint32_t>(to, from, count);
        else if (count >= 2)
            copyWords<std::uint16_t>(to, from, count);
        else if (count == 1)
            *to = *from;
    }

    char* m_at;
};

// The sign an EBCDIC zone or a packed sign nibble gives: C, A, E, F plus and
// B, D minus; an unsigned field takes only F under strict signs and is
// positive otherwise.
struct Sign {
    bool valid = false;
    bool negative = false;
};
[[nodiscard]] Sign SignOf(unsigned nibble, bool isSigned, bool strict);

// The most text a field can give from that many of its bytes.
[[nodiscard]] std::size_t FieldTextRoom(const Item& item, std::size_t bytes);

// Writes the value's text: UTF-8 for text, the decimal number with its scale
// ("-12.50", "0.00") for numbers; nothing for an invalid field.
Decoded DecodeField(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, TextOut& out);
// The same, appended to out.
Decoded DecodeField(const Item& item, std::span<const unsigned char> bytes, const DecodeOptions& options, std::string& out);

// DecodeField for many records of one layout: the code page's bytes as UTF-8
// sequences worked out once, so text goes through a table look-up per byte.
// Gives the same text and states as DecodeField.
class FieldDecoder {
public:
    explicit FieldDecoder(const DecodeOptions& options);
    Decoded decode(const Item& item, std::span<const unsigned char> bytes, TextOut& out) const;
    [[nodiscard]] const DecodeOptions& options() const { return m_options; }
    // Text bytes through the code page, trimmed as the options say.
    void text(std::span<const unsigned char> bytes, TextOut& out) const;

private:
    struct Sequence {
        std::array<char, 4> bytes;
        std::uint8_t length;
        bool trimmed;  // blank or NUL: cut by the trim rule
    };

    // Per byte: its character where that is one byte of UTF-8, with Wide
    // set where it is more, and Trimmed where the trim rule cuts it.
    static constexpr std::uint16_t Wide = 0x100, Trimmed = 0x200;

    DecodeOptions m_options;
    std::array<Sequence, 256> m_utf8{};
    std::array<std::uint16_t, 256> m_narrow{};
};

// Whether the field's value is a number (the numeric pictures and floating point).
[[nodiscard]] bool IsNumeric(const Item& item);

// The decimal text of digits (most significant first) with a sign and a
// scale: leading zeros dropped, the scale kept, minus zero as zero.
void AppendDecimal(TextOut& out, bool negative, const char* digits, std::size_t count, int scale);

// Whether two decimal texts ("19", "19.00", "+019.0") hold the same number.
[[nodiscard]] bool SameDecimal(const std::string& a, const std::string& b);

// Appends code point c as UTF-8.
void AppendUtf8(TextOut& out, char32_t c);

} // namespace layout
