#pragma once
// Opening and measuring a data file: size, record length, record count, the
// number of records the viewer shows at once and the derived output names.

#include <string>
#include <string_view>

// Opens InFileName as DataFile and measures it; all input and output through
// appState(). May ask for the record length. An input/output error or a typed
// text that is not a number ends the open command by its exception; the state
// reached up to there stays.
void ScanDataFile();

// The file title shortened for naming outputs: without its second character
// when it is longer than 11 characters, without its last four (the extension)
// when longer than 4. Characters are counted as UTF-8 characters, so a name
// with umlauts is never cut inside one.
[[nodiscard]] std::string OutputBaseName(std::string_view fileTitle);
