#pragma once
// Opening and measuring a data file: size, record length, record count, the
// number of records the viewer shows at once and the derived output names.

#include <cstdint>

// Opens InFileName as DataFile and measures it; all input and output through
// appState(). May ask for the record length. An input/output error or a typed
// text that is not a number ends the open command by its exception; the state
// reached up to there stays.
void ScanDataFile();

// The record length the person raises in the record-length window (length at
// least RecLen, at most RecBufSize). The window the records are read through
// and the width of a record made fixed grow by as much, so that the
// conversion reads and writes the length the window shows.
void RaiseRecordLength(std::int32_t length);
