#pragma once
// The structure file window's file rules: the backup copy every opening
// leaves, and saving back under the opened name.

#include <string>
#include <vector>

// The backup name of a structure file: its extension (the part from the last
// "." after the last "/") replaced by ".SBA", or ".SBA" added when it has none.
[[nodiscard]] std::string StructureBackupName(const std::string& fileName);

// Reads the structure file InFileName as lines and leaves a copy of them under
// the backup name, replacing an older one. Throws platform::IoError when the
// file cannot be read; a backup that cannot be written throws from
// WriteStructureBackup, which the caller runs separately.
[[nodiscard]] std::vector<std::string> ReadStructureFile();
void WriteStructureBackup(const std::vector<std::string>& lines);

// Saves lines back as InFileName when that still names a structure file
// (*.std, *.stb): it becomes StructFileName. When another kind of file was
// opened since, the save is refused with a message and false is returned.
bool SaveStructureFile(const std::vector<std::string>& lines);
