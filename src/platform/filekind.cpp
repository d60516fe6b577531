#include "platform/filekind.h"

#include "platform/charsets.h"

namespace platform {

namespace {

constexpr std::size_t KindLength = 3;

// The last count characters of a UTF-8 text, never cut inside a character.
std::string_view lastCharacters(std::string_view text, std::size_t count)
{
    std::size_t start = text.size();
    while (count > 0 && start > 0) {
        --start;
        if (startsUtf8Character(text[start]))
            --count;
    }
    return text.substr(start);
}

} // namespace

std::string KindOf(std::string_view fileTitle)
{
    std::string kind(lastCharacters(fileTitle, KindLength));
    for (char& c : kind)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return kind;
}

} // namespace platform
