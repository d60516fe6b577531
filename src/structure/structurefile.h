#pragma once
// The structure file window's file rules: the backup copy every opening
// leaves, and saving back under the opened name.

#include <string>
#include <vector>

// The backup name of a structure file: its extension (the part from the last
// "." after the last "/") replaced by ".SBA", or ".SBA" added when it has none.
[[nodiscard]] std::string StructureBackupName(const std::string& fileName);

// Whether fileName names a structure file (*.std, *.stb), which may be saved back.
[[nodiscard]] bool IsStructureFileName(const std::string& fileName);

// Reads the structure file fileName as lines. Throws platform::IoError when
// it cannot be read.
[[nodiscard]] std::vector<std::string> ReadStructureFile(const std::string& fileName);
// Leaves a copy of lines under the backup name of fileName, replacing an
// older one whole.
void WriteStructureBackup(const std::string& fileName, const std::vector<std::string>& lines);
// Writes lines as fileName, replacing it whole.
void SaveStructureFile(const std::string& fileName, const std::vector<std::string>& lines);
