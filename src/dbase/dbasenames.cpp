#include "dbase/dbasenames.h"

#include <string>
#include <string_view>

#include "platform/charsets.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t ExtensionCharacters = 4;

// The text without its last count characters, never cut inside a UTF-8 character.
std::string withoutLast(std::string_view text, std::size_t count)
{
    return std::string(text.substr(0, platform::utf8LastCharacters(text, count)));
}

} // namespace

void DeriveDbaseNames()
{
    AppState& s = appState();
    s.DbfTable.Name = s.InFileName.view();
    s.DbfOutFileName = withoutLast(s.FileTitle.view(), ExtensionCharacters) + ".dat";
    s.StructFileName = withoutLast(s.DbfTable.Name.view(), ExtensionCharacters) + ".stb";
}
