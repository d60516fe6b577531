/*
 * Finds a built-in code page by a typed name and derives byte tables from the pages' code points.
 * A name is lowered, compared with two words, stripped of one prefix and read as a decimal number
 * to look up. Translation goes through Unicode: the target page is inverted, then the character of
 * each source byte is looked up in it.
 */
#include "platform/codepages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>

namespace platform {

namespace {

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// What is left of a name once the words before the number are taken off:
// "ibm-037" and "cp037" are 037.
std::string_view withoutPrefix(std::string_view name)
{
    // Longer spellings stand before their own beginnings, since the first match is cut. With "ibm"
    // ahead of "ibm-", "ibm-037" would leave "-037", which reads as -37 and finds no page.
    for (std::string_view prefix : {"windows-", "ccsid-", "ccsid", "ibm-", "ibm", "cp-", "cp"}) {
        if (name.substr(0, prefix.size()) == prefix)
            return name.substr(prefix.size());
    }
    return name;
}

const CodePage* pageNumbered(int number)
{
    for (const CodePage& page : builtInCodePages()) {
        if (page.number == number)
            return &page;
    }
    return nullptr;
}

} // namespace

const CodePage* findCodePage(std::string_view name)
{
    const std::string lower = lowerCase(name);
    if (lower == "ansi")
        return &ansiCodePage();
    if (lower == "ascii")
        return &oemCodePage();
    // This view points into lower, which must outlive it.
    const std::string_view digits = withoutPrefix(lower);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The number must fill the whole rest: "37x" stops at the x and is refused, as is a value too
    // large for int.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return nullptr;
    return pageNumbered(number);
}

const CodePage& ansiCodePage()
{
    // Dereferenced unchecked, so the built-in table must hold page 1252. The search runs on the
    // first call only.
    static const CodePage& page = *pageNumbered(1252);
    return page;
}

const CodePage& oemCodePage()
{
    static const CodePage& page = *pageNumbered(850);
    return page;
}

unsigned char substituteOf(const CodePage& page)
{
    const auto mark = std::find(page.unicode.begin(), page.unicode.end(), U'?');
    return static_cast<unsigned char>(mark - page.unicode.begin());
}

ByteMap translationMap(const CodePage& from, const CodePage& to)
{
    std::unordered_map<char32_t, unsigned char> byteOf;
    for (std::size_t b = 0; b < to.unicode.size(); ++b) {
        // Undefined target bytes stay out, so an undefined source byte finds nothing and gets the
        // substitute. Where two bytes share a character, emplace keeps the lower one.
        if (to.unicode[b] != NoCharacter)
            byteOf.emplace(to.unicode[b], static_cast<unsigned char>(b));
    }
    const unsigned char substitute = substituteOf(to);
    ByteMap map{};
    for (std::size_t b = 0; b < map.size(); ++b) {
        const auto found = byteOf.find(from.unicode[b]);
        map[b] = found == byteOf.end() ? substitute : found->second;
    }
    return map;
}

Utf8Bytes utf8Of(const CodePage& page)
{
    Utf8Bytes bytes;
    for (std::size_t b = 0; b < bytes.size(); ++b)
        appendUtf8(bytes[b], page.unicode[b]);
    return bytes;
}

std::string hostCodePageNames()
{
    std::string names;
    for (const CodePage& page : builtInCodePages()) {
        if (!page.ebcdic())
            continue;
        if (!names.empty())
            names += ", ";
        const std::string number = std::to_string(page.number);
        // Pads to three digits: 37 becomes "037", 1140 stays as it is.
        names += number.size() < 3 ? std::string(3 - number.size(), '0') + number : number;
    }
    return names;
}

} // namespace platform
