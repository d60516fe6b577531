/*
 * Builds the text lines for the info window and for the print of one record from a parsed Table.
 * InfoLines lists the file's figures and then calls InfoFieldLine for each descriptor, while
 * RecordPrintLines takes names and values that were already split and reads no record itself. Both
 * expect the caller to pass the file size, which CurrentFileSize can supply.
 */
#include "dbase/dbaseinfo.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/charsets.h"
#include "platform/numbers.h"

namespace dbase {
namespace {

using platform::ansi;
using platform::rightAligned;

// The columns depend on each other: 18 for the name plus the two of ": " put the type at 20, and
// the three of " : " after it put the width at 24.
constexpr std::size_t NameColumns = 18;
constexpr std::size_t NameShown = 15;
constexpr std::size_t WidthColumn = 24;
constexpr std::size_t WidthColon = 27;
constexpr std::size_t DecimalsColumn = 30;
constexpr int PrintNameWidth = 20;

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

} // namespace

std::int64_t CurrentFileSize(const Table& table)
{
    std::error_code error;
    // With an error code file_size does not throw, so a table file that was moved or deleted falls
    // back to the size from the open File.
    const auto size = std::filesystem::file_size(table.Name, error);
    return error ? table.File.size() : static_cast<std::int64_t>(size);
}

std::string InfoFieldLine(const Field& field)
{
    std::string line = padded(field.Name.str().substr(0, NameShown), NameColumns);
    line += ": ";
    line += field.Kind;
    line += " : ";
    // Width 10 becomes "10" and four blanks, and the colon replaces the blank at index 27 - 24 =
    // 3. A width comes from one byte, so its at most three digits never reach the colon.
    std::string width = padded(std::to_string(field.Width), DecimalsColumn - WidthColumn);
    width[WidthColon - WidthColumn] = ':';
    line += width;
    if (field.Kind == 'N')
        line += std::to_string(field.Decimals);
    return line;
}

std::vector<std::string> InfoLines(const Table& table, std::int64_t fileSize)
{
    std::vector<std::string> lines = {
        ansi("Datei_Name          : ") + table.Name,
        ansi("Datei_Größe in Bytes: ") + std::to_string(fileSize),
        ansi("Satz_Länge          : ") + std::to_string(table.RecordLength - 1),
        ansi("Satz_Zahl           : ") + std::to_string(table.RecordCount),
        ansi("Länge vom Header    : ") + std::to_string(table.HeaderLength),
        std::string(46, '_'),
        std::string(20, ' '),
        "Feld Name         Typ  Lth  Dezimal",
        std::string(20, ' '),
    };
    for (const Field& field : table.Fields)
        lines.push_back(InfoFieldLine(field));
    return lines;
}

std::vector<std::string> RecordPrintLines(const Table& table, std::int64_t fileSize, const DbfTexts& names,
                                          const DbfTexts& values, int rowCount)
{
    std::vector<std::string> lines = {
        "",
        ansi("Datei Name        : ") + table.Name,
        ansi("Satz-Zahl         : ") + std::to_string(table.RecordCount),
        ansi("Dateigrösse       : ") + std::to_string(fileSize),
        ansi("Länge vom Header  : ") + std::to_string(table.HeaderLength),
        ansi("Satz-Länge        : ") + std::to_string(table.RecordLength - 1),
        "",
    };
    if (table.HasMemo)
        lines.emplace_back("This file contains Memo fields.");
    if (table.Header[0] == 2)
        lines.emplace_back("dBASE 2.4 file");
    lines.emplace_back("");
    // The rows count from 1 to match the state's tables, and the clamp keeps a negative or too
    // large count from indexing outside them.
    const int rows = std::clamp(rowCount, 0, DbfRowCapacity);
    for (int i = 1; i <= rows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        lines.push_back(rightAligned(names[at].view(), PrintNameWidth) + " : " + values[at].str());
    }
    return lines;
}

} // namespace dbase
