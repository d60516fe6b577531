#pragma once
// The kind of a file by its name, as the open command, the structure window
// and any other user of a chosen name tell a dBase table from a log or a
// structure file.

#include <string>
#include <string_view>

namespace platform {

// The kind of a file from the last three characters of its title, upper-cased:
// the names of this file system keep their letter case, so "kunden.dbf" is a
// dBase table as KUNDEN.DBF is. This is the text the log shows ("Öffne_DBF_Datei").
[[nodiscard]] std::string KindOf(std::string_view fileTitle);

// The kinds of file the program tells apart; every other name is a data file.
enum class FileKind { Data, DBase, Log, StructureReport, Structure };

// The kind a kind text (as KindOf gives it) stands for: "DBF", "LOG", "STB",
// "STD"; any other text is a data file's.
[[nodiscard]] FileKind FileKindFromText(std::string_view kindText);
// The text of a kind; a data file has none of its own (empty).
[[nodiscard]] std::string_view FileKindText(FileKind kind);

// FileKindFromText(KindOf(fileTitle)).
[[nodiscard]] FileKind FileKindOf(std::string_view fileTitle);

// Structure files (*.std, *.stb) open in the structure window and may be saved back.
[[nodiscard]] constexpr bool IsStructureKind(FileKind kind)
{
    return kind == FileKind::Structure || kind == FileKind::StructureReport;
}

} // namespace platform
