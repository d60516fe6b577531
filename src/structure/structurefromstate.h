#pragma once
// The structure scan and the structure file window over the program's state.

#include <string>
#include <vector>

#include "state/appstate.h"
#include "structure/fieldstructure.h"

// The scan's values as AppState holds them, and what it found back into it
// (FieldWidths, MaxFieldCount, RecLen, RecBuf, the translated delimiters;
// FilePos and RecNo at the start, ScanDone set, ErrLogOn off once the log
// is written).
[[nodiscard]] StructureScanSettings StructureScanSettingsFrom(const AppState& state);
void StoreFieldStructure(const FieldStructure& found, AppState& state);

// Scans DataFile once per structure scan dialog (ScanDone blocks a second
// run), keeps what it found in AppState and says its events. Returns false,
// after saying so, when no data file is open or the structure file is the
// input.
bool ScanFieldStructure(StructureScanDisplay& display);
bool ScanFieldStructure(StructureScanDisplay& display, const StructureScanWay& way);

// Reads the structure file InFileName as lines; a copy of them goes under
// the backup name with WriteStructureBackup, which the caller runs separately.
[[nodiscard]] std::vector<std::string> ReadStructureFile();
void WriteStructureBackup(const std::vector<std::string>& lines);

// Saves lines back as InFileName when that still names a structure file
// (*.std, *.stb): it becomes StructFileName. When another kind of file was
// opened since, the save is refused with a message and false is returned.
bool SaveStructureFile(const std::vector<std::string>& lines);
