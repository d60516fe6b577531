#pragma once
// The code pages built into the program: the IBM host EBCDIC pages (CCSID 037,
// 273, 277, 278, 280, 284, 285, 297, 500, 871, 1047, 1140 to 1149) and the two
// PC pages, Windows-1252 (ANSI) and DOS code page 850 (ASCII in the program's
// words). Each page is the Unicode code point of its 256 bytes, made from the C
// library's iconv by tools/make_code_tables; the byte tables between two pages
// are derived from them, so nothing is read from a file or from iconv at run time.
//
// The host pages keep IBM's line ends: 0x25 is LF (U+000A), 0x15 is NEL
// (U+0085), 0x0D is CR.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/charsets.h"

namespace platform {

using CodePoints = std::array<char32_t, 256>;

// The code point of a byte that its page leaves undefined (0x81 in Windows-1252).
constexpr char32_t NoCharacter = 0xFFFD;

enum class CodePageKind { Host, Ansi, Oem };

struct CodePage {
    std::string_view iconvName;  // "IBM037", "CP1252", "IBM850"
    int number;                  // the CCSID or code page number: 37, 1252, 850
    CodePageKind kind;
    CodePoints unicode;          // byte -> code point

    [[nodiscard]] constexpr bool ebcdic() const { return kind == CodePageKind::Host; }
};

// Every built-in page: the host pages by number, then Windows-1252 and 850.
[[nodiscard]] std::span<const CodePage> builtInCodePages();

// The page a name stands for, in any letter case: "037", "37", "cp037",
// "ibm-037", "IBM037", "ccsid037", "1141"; "1252", "cp1252", "windows-1252" and
// "ansi" for Windows-1252; "850", "cp850" and "ascii" (the DOS page, as the
// program names it) for 850. Nothing for a name no built-in page has.
[[nodiscard]] const CodePage* findCodePage(std::string_view name);

[[nodiscard]] const CodePage& ansiCodePage();
[[nodiscard]] const CodePage& oemCodePage();

// The byte a page writes for a character it lacks: its '?'.
[[nodiscard]] unsigned char substituteOf(const CodePage& page);

// The table from one page to another: each byte goes to the byte of the same
// character, or to the target's '?' where the target lacks it (so do the
// bytes the source leaves undefined). The rule of the shipped *.con files.
[[nodiscard]] ByteMap translationMap(const CodePage& from, const CodePage& to);

// The UTF-8 of every byte of a page; a byte without a character gives U+FFFD.
using Utf8Bytes = std::array<std::string, 256>;
[[nodiscard]] Utf8Bytes utf8Of(const CodePage& page);

// The names of the host pages for a message: "037, 273, ..., 1149".
[[nodiscard]] std::string hostCodePageNames();

} // namespace platform
