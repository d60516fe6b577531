#pragma once
// The plain rules of the open command: the names of a file's outputs; and the
// window's open (inputfromstate.cpp): what a chosen name becomes, the kind of
// the file (platform::KindOf), the log lines that record the choice.

#include <optional>
#include <string>
#include <string_view>

// The file-open dialog's caption and filter list.
inline constexpr const char* OpenTitle = "Zandor v1.5d";
inline constexpr const char* OpenFilter =
    "All Files|*.*|Data_Files|*.dat|Text_Files|*.txt|dBase_Files|*.dbf|Data_Structure|*.std"
    "|dBase_Structure|*.stb|Sample_Files|*.exp|Log_Files|*.log";

// The file title shortened for naming outputs: without its second character
// when it is longer than 11 characters, and without its extension (the dot
// and at most three characters after it) when it has one and is longer than 4.
// A name without extension keeps its end, so DATA01 and DATA02 name different
// outputs. Characters are counted as UTF-8 characters, so a name with umlauts
// is never cut inside one.
[[nodiscard]] std::string OutputBaseName(std::string_view fileTitle);
// The converted data file's name for a base name: KUNDEN gives KUNDENc.dat.
[[nodiscard]] std::string ConvertedFileName(std::string_view baseName);
// The names of a data file's outputs, from its title: the base name (as
// above), the converted file (base + "c.dat"), the structure file (".std")
// and the sample file (".exp").
struct OutputNames {
    std::string base;
    std::string converted;
    std::string structure;
    std::string sample;
};
[[nodiscard]] OutputNames DeriveOutputNames(std::string_view fileTitle);
// The same into BaseName, OutFileName, StructFileName and SampleFileName, from FileTitle.
void DeriveOutputNames();

// Takes the name chosen in the open dialog (empty when cancelled): ".DAT" is
// added to a name without extension that does not exist as it is; a name
// longer than InFileName holds is refused with a message. A taken name
// becomes InFileName and FileTitle, its directory becomes current, and the
// choice is logged. Returns the file's kind, or nothing when no file was taken.
// DiskFree is measured in either case.
std::optional<std::string> TakeChosenFile(std::string chosenName);
