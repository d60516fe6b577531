/*
 * Sorts files into kinds by the end of their title. The title's last three characters,
 * upper-cased, are looked up in one table that serves both directions, so a new kind needs a row
 * there as well as an enumerator.
 */
#include "platform/filekind.h"

#include <array>
#include <utility>

#include "platform/charsets.h"

namespace platform {

namespace {

constexpr std::size_t KindLength = 3;

constexpr std::array<std::pair<FileKind, std::string_view>, 4> kindTexts{{
    {FileKind::DBase, "DBF"},
    {FileKind::Log, "LOG"},
    {FileKind::StructureReport, "STB"},
    {FileKind::Structure, "STD"},
}};

} // namespace

std::string KindOf(std::string_view fileTitle)
{
    std::string kind(fileTitle.substr(utf8LastCharacters(fileTitle, KindLength)));
    // Only ASCII letters change; the bytes of an umlaut in UTF-8 lie outside a to z and pass
    // through.
    for (char& c : kind)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return kind;
}

FileKind FileKindFromText(std::string_view kindText)
{
    for (const auto& [kind, text] : kindTexts)
        if (text == kindText)
            return kind;
    return FileKind::Data;
}

std::string_view FileKindText(FileKind kind)
{
    for (const auto& [known, text] : kindTexts)
        if (known == kind)
            return text;
    return {};
}

FileKind FileKindOf(std::string_view fileTitle)
{
    return FileKindFromText(KindOf(fileTitle));
}

} // namespace platform
