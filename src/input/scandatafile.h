#pragma once
// Opening and measuring a data file: size, record length, record count, the
// number of records the viewer shows at once and the derived output names.

#include <cstdint>
#include <span>
#include <string>

// Opens InFileName as DataFile and measures it; all input and output through
// appState(). May ask for the record length. An input/output error or a typed
// text that is not a number ends the open command by its exception; the state
// reached up to there stays. Returns the number of records the file holds,
// which may be more than RecCount can number (the warning of
// TooManyRecordsText() has then been shown).
std::int64_t ScanDataFile();

// The fixed records of a file of size bytes: a trailing part shorter than
// length is a last, short record of its own, so that no byte is left out.
[[nodiscard]] std::int64_t FixedRecordCount(std::int64_t size, std::int32_t length);

// The record length of a fixed file with line ends, from its first bytes:
// up to its first LF, which must lie in the first RecBufSize bytes; 0 without one.
[[nodiscard]] std::int32_t FirstLineEndLength(std::span<const unsigned char> first);

// The warning for a file with more records than RecCount can number.
[[nodiscard]] std::string TooManyRecordsText();

// The record length the person raises in the record-length window (length at
// least RecLen, at most RecBufSize). The window the records are read through
// and the width of a record made fixed grow by as much, so that the
// conversion reads and writes the length the window shows.
void RaiseRecordLength(std::int32_t length);
