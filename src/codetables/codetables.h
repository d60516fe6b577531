#pragma once
// Code tables: 256-byte maps read from *.con files in the start directory,
// and the byte translations that apply them to records, delimiters, the
// inserted text and records being read.

#include <optional>
#include <string>

#include "platform/codepages.h"
#include "state/appstate.h"

// The four tables between the host and the PC pages ("ebctoans.con",
// "anstoebc.con", "ebctoasc.con", "asctoebc.con") from a built-in host page
// instead of their files, for every later LoadCodeTable; null: the files again.
void UseBuiltInCodePage(const platform::CodePage* page);
// The built-in table that stands for fileName, when a host page is in use.
[[nodiscard]] std::optional<CodeTable> BuiltInCodeTable(const std::string& fileName);

// Fills table from fileName in StartDir (closing an open table file first),
// leaves the file open with TableLoaded = 1 and makes WorkDir current again.
// A table a built-in page stands for is taken from it, with no file opened.
// Returns false, with the table unchanged, when the file is missing.
[[nodiscard]] bool LoadCodeTable(const std::string& fileName, CodeTable& table);

// The code table a record is converted through for a TransName, or none (no
// translation, or one the system's character sets do).
[[nodiscard]] const CodeTable* TableFor(Translation name, const AppState& state);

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
