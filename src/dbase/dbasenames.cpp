#include "dbase/dbasenames.h"

#include "platform/charsets.h"

namespace dbase {
namespace {

constexpr std::size_t ExtensionCharacters = 4;

// The text without its last count characters, never cut inside a UTF-8 character.
std::string withoutLast(std::string_view text, std::size_t count)
{
    return std::string(text.substr(0, platform::utf8LastCharacters(text, count)));
}

} // namespace

std::string OutputNameOf(std::string_view title)
{
    return withoutLast(title, ExtensionCharacters) + ".dat";
}

std::string ReportNameOf(std::string_view tableName)
{
    return withoutLast(tableName, ExtensionCharacters) + ".stb";
}

} // namespace dbase
