#pragma once
// Opening and measuring a data file: size, record length, record count, the
// number of records the viewer shows at once and the derived output names.

// Opens InFileName as DataFile and measures it; all input and output through
// appState(). May ask for the record length. An input/output error or a typed
// text that is not a number ends the open command by its exception; the state
// reached up to there stays.
void ScanDataFile();
