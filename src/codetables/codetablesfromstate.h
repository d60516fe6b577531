#pragma once
// The code tables applied to the program's state: the windows' way to load
// a table into AppState and to translate its record buffers.

#include <string>

#include "state/appstate.h"

// Fills table from fileName in StartDir (closing an open table file first),
// leaves the file open with TableLoaded = 1 and makes WorkDir current again.
// A table a built-in page stands for is taken from it, with no file opened.
// Returns false, with the table unchanged, when the file is missing.
[[nodiscard]] bool LoadCodeTable(const std::string& fileName, CodeTable& table);

// Closes the table file when one is open (TableLoaded back to 0).
void CloseTableFile();

// Translates the first RecLen bytes of source into RecBuf / RecBuf2 by RecType and TransName.
void TranslateRecord(const RecordBuffer& source);
// Translates the working bytes FieldDelimCh and TextDelimCh of an EBCDIC file.
void TranslateDelimiters();
// Puts InsText into EBCDIC when the file is EBCDIC and an insert text is on.
void TranslateInsertText();
// RecBuf := the TranReadTable image of the first RecLen bytes of source.
void TranslateOnRead(const RecordBuffer& source);
