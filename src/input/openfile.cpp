#include "input/openfile.h"

#include <optional>
#include <vector>

#include "platform/charsets.h"

namespace {

// The dot and a three-letter extension.
constexpr std::size_t ExtensionCharacters = 4;
constexpr std::size_t LongTitle = 11;

// Where the extension of a title starts: its last dot, when that dot is one
// of the last four characters and not the first of the title.
std::optional<std::size_t> extensionStart(std::string_view title, const std::vector<std::size_t>& starts)
{
    const std::size_t dot = title.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || starts.size() < ExtensionCharacters)
        return std::nullopt;
    if (dot < starts[starts.size() - ExtensionCharacters])
        return std::nullopt;
    return dot;
}

} // namespace

std::string OutputBaseName(std::string_view fileTitle)
{
    std::string base(fileTitle);
    const std::size_t length = platform::utf8CharacterStarts(base).size();
    if (length > LongTitle) {
        const auto starts = platform::utf8CharacterStarts(base);
        base.erase(starts[1], starts[2] - starts[1]);
    }
    if (length > ExtensionCharacters) {
        if (const auto dot = extensionStart(base, platform::utf8CharacterStarts(base)))
            base.erase(*dot);
    }
    return base;
}

std::string ConvertedFileName(std::string_view baseName)
{
    return std::string(baseName) + "c" + ".dat";
}

OutputNames DeriveOutputNames(std::string_view fileTitle)
{
    OutputNames names;
    names.base = OutputBaseName(fileTitle);
    names.converted = ConvertedFileName(names.base);
    names.structure = names.base + ".std";
    names.sample = names.base + ".exp";
    return names;
}
