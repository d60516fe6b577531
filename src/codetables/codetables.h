#pragma once
// Code tables: 256-byte maps read from *.con files in the start directory,
// and the byte translations that apply them to records, delimiters, the
// inserted text and records being read. Everything here works on the values
// it is given; codetablesfromstate.h applies it to the program's state.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/bytefile.h"
#include "platform/codepages.h"
#include "state/appstate.h"

// The four tables between the host and the PC pages ("ebctoans.con",
// "anstoebc.con", "ebctoasc.con", "asctoebc.con") from a built-in host page
// instead of their files, for every later table load; null: the files again.
void UseBuiltInCodePage(const platform::CodePage* page);
// The built-in table that stands for fileName, when a host page is in use.
[[nodiscard]] std::optional<CodeTable> BuiltInCodeTable(const std::string& fileName);

// The table an open table file holds: its first 256 bytes, and past its end
// what the character reader gave there (0x1A). Throws platform::IoError.
[[nodiscard]] CodeTable ReadCodeTable(platform::ByteFile& file);

// The table fileName stands for: the built-in one, else the file in
// directory, read and closed again. None when the file is missing; a file
// that cannot be read throws platform::IoError. The current directory stays.
[[nodiscard]] std::optional<CodeTable> CodeTableIn(const std::string& directory, const std::string& fileName);

// The code table a record is converted through for a TransName, or none (no
// translation, or one the system's character sets do).
[[nodiscard]] const CodeTable* TableFor(Translation name, const AppState& state);

// The table a dBase record goes through: only from the PC sets to EBCDIC or
// through the customer table.
[[nodiscard]] const CodeTable* DbaseTableFor(Translation name, const AppState& state);

// count bytes of source through table into target (which may be source).
void TranslateBytes(const unsigned char* source, std::size_t count, const CodeTable& table, unsigned char* target);

// What a record is translated by: which sources are open, the data file's
// character set and the tables that apply.
struct RecordTranslation {
    bool dataOpen = false;
    bool dbaseOpen = false;
    bool ebcdic = false;                      // the data file is EBCDIC
    const CodeTable* ebcdicToAnsi = nullptr;  // its display table
    const CodeTable* dataTable = nullptr;     // the data file's TransName table
    const CodeTable* dbaseTable = nullptr;    // the dBase table's
};

// The record's two images: output gets the data file's translation, display
// its EBCDIC display image or the dBase translation. An image no table
// applies to is left as it is. source may be output or display itself.
void TranslateRecordImages(const RecordBuffer& source, std::size_t count, const RecordTranslation& how,
                           RecordBuffer& output, RecordBuffer& display);

// The working bytes of the field and text delimiters.
struct DelimiterBytes {
    unsigned char field = 0;
    unsigned char text = 0;
};

// The delimiters' working bytes put into the display set of an EBCDIC file:
// the field byte as it is, the text byte taken from textDelim first; a
// delimiter that means none keeps its byte.
[[nodiscard]] DelimiterBytes TranslatedDelimiters(const Text<1>& fieldDelim, const Text<1>& textDelim,
                                                  DelimiterBytes bytes, bool ebcdic, const CodeTable& ebcdicToAnsi);
