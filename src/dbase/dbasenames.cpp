#include "dbase/dbasenames.h"

#include <string>
#include <string_view>

#include "state/appstate.h"

namespace {

constexpr std::size_t ExtensionCharacters = 4;

bool startsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The text without its last count characters, never cut inside a UTF-8 character.
std::string withoutLast(std::string_view text, std::size_t count)
{
    std::size_t end = text.size();
    while (count > 0 && end > 0) {
        --end;
        if (startsCharacter(text[end]))
            --count;
    }
    return std::string(text.substr(0, end));
}

} // namespace

void DeriveDbaseNames()
{
    AppState& s = appState();
    s.DbfTable.Name = s.InFileName.view();
    s.DbfOutFileName = withoutLast(s.FileTitle.view(), ExtensionCharacters) + ".dat";
    s.StructFileName = withoutLast(s.DbfTable.Name.view(), ExtensionCharacters) + ".stb";
}
