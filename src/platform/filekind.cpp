#include "platform/filekind.h"

#include "platform/charsets.h"

namespace platform {

namespace {

constexpr std::size_t KindLength = 3;

} // namespace

std::string KindOf(std::string_view fileTitle)
{
    std::string kind(fileTitle.substr(utf8LastCharacters(fileTitle, KindLength)));
    for (char& c : kind)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return kind;
}

} // namespace platform
