#pragma once
// Reading dBase tables (version 2, version 3 with and without memo fields):
// open and check the header and the field descriptors, read records by
// number, split a record into names and values for the browser. A table is
// never written. Nothing here reaches the screen or ends the program: a
// failure comes back as a code or a TableError (dbase/dbasetable.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dbase/dbasetable.h"
#include "state/tokens.h"

namespace dbase {

// File system codes, passed through from failed file operations.
constexpr int NotFound = 1;
constexpr int NotOpenForInput = 2;
constexpr int FileNotOpen = 4;
constexpr int TooManyFiles = 243;
constexpr int FileGone = 255;
// The reader's own codes.
constexpr int NotDbase = 128;
constexpr int WrongFieldType = 129;
constexpr int RecordBeyondCount = 130;
constexpr int ReadBeyondEnd = 131;
constexpr int WrongRecordLength = 132;

// At most this many bytes are read for the header: 32, 128 descriptors of
// 32 bytes, the terminator.
constexpr int MaxHeaderRead = 32 + 128 * 32 + 1;
constexpr int MaxDescriptors = 128;
// The header length of a version-2 table is fixed.
constexpr int Version2HeaderLength = 521;
// The end of the descriptors. 0x0D is the rule; some exporters write 0x0A.
constexpr unsigned char DescriptorEnd = 0x0D;
constexpr unsigned char DescriptorEndLf = 0x0A;
constexpr char DeletedFlag = '*';

// The message shown for a result code ("Undefined error" for unknown codes).
[[nodiscard]] std::string ErrorText(int code);

// Checks the header bytes read from the start of a table file (at most
// MaxHeaderRead of them) and fills the table's header fields, Fields and
// Buffer. Returns 0 or the code that refuses the table; a refused table
// keeps no fields and no buffer.
[[nodiscard]] int ParseHeader(std::span<const unsigned char> bytes, Table& table);

// Opens the file name and checks it; the table holds its file size. Throws
// TableError with the code that refuses it (the file is closed again).
[[nodiscard]] Table OpenTable(const std::string& name);

// The lines of the table report (*.stb), in the program's own character set.
[[nodiscard]] std::vector<std::string> ReportLines(const Table& table, std::int64_t fileSize);

// Writes the report of the table to reportName; a failure throws its
// platform::IoError, which names the report.
void WriteReport(const Table& table, const std::string& reportName);

// Reads record n (from 1) into the table's Buffer (raw) and into record (the
// stored bytes with the deletion flag, zero bytes of the data as blanks),
// and returns 0 or the code. A number outside 1..RecordCount gives 130 and
// changes neither; a record cut short by the end of the file gives 131, the
// record then holds what was read over the previous contents.
[[nodiscard]] int ReadRecord(Table& table, std::int32_t n, Record& record);

// One field of a record as the browser shows it.
struct ShownField {
    std::string name;
    std::string value;
};

// Reads record n and gives the first 70 fields of it. Values are cut at their
// first zero byte and at 130 bytes; with fromDos, DOS code page text is given
// in the program's character set. Returns 0 or the code of a failed read,
// which leaves fields empty. A table without fields reads nothing.
[[nodiscard]] int SplitRecord(Table& table, std::int32_t n, bool fromDos, std::vector<ShownField>& fields);

// The output estimate of a table's pass: its records' bytes and 15 percent.
[[nodiscard]] std::int64_t EstimatedOutSize(const Table& table);

// The status the program ends with after a dBase error.
constexpr int ErrorExitStatus = 1;

} // namespace dbase
