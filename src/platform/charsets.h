#pragma once
// The two PC character sets of the program: ANSI (Windows-1252, the program's own)
// and OEM (DOS code page 850), and the UTF-8 the screen speaks.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using ByteMap = std::array<unsigned char, 256>;

// OEM (850) to ANSI (1252) and back, exact where both code pages hold the character.
[[nodiscard]] const ByteMap& oemToAnsiMap();
[[nodiscard]] const ByteMap& ansiToOemMap();
void oemToAnsi(unsigned char* bytes, std::size_t count);
void ansiToOem(unsigned char* bytes, std::size_t count);

// Windows-1252 bytes to UTF-8 and back. Characters that Windows-1252 lacks become '?'.
[[nodiscard]] std::string ansiToUtf8(std::string_view ansi);
[[nodiscard]] std::string utf8ToAnsi(std::string_view utf8);
// The program's texts are written in UTF-8; the files it writes take them in
// its own character set.
[[nodiscard]] inline std::string ansi(std::string_view utf8)
{
    return utf8ToAnsi(utf8);
}

// The UTF-8 of a character of the Basic Multilingual Plane (every character of
// the program's code pages) at the end of out.
void appendUtf8(std::string& out, char32_t code);

// Whether byte c starts a UTF-8 character (continuation bytes do not).
[[nodiscard]] constexpr bool startsUtf8Character(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The byte offsets at which the characters of a UTF-8 text start; its first
// byte always starts one.
[[nodiscard]] std::vector<std::size_t> utf8CharacterStarts(std::string_view text);
// Where the last count characters of a UTF-8 text start (0 when it has no
// more than count), so that a cut there never splits a character.
[[nodiscard]] std::size_t utf8LastCharacters(std::string_view text, std::size_t count);

} // namespace platform
