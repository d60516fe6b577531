#pragma once
// Reading dBase tables (version 2, version 3 with and without memo fields):
// open and check the header and the field descriptors, read records by
// number, split a record into names and values for the browser, close, and
// report an error in the box that ends the program. A table is never written.
//
// Opening and closing leave their outcome in DbfIoResult (0 or a code below,
// or a file system code) and DbfOk; a record read returns its code and
// changes nothing but the table and the record it is given, so that a table
// open beside a data file never touches the data file's lengths or buffers.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "state/dbasetable.h"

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
[[nodiscard]] int ParseHeader(std::span<const unsigned char> bytes, DbaseTable& table);

// The lines of the table report (*.stb), in the program's own character set.
[[nodiscard]] std::vector<std::string> ReportLines(const DbaseTable& table, std::int64_t fileSize);

// The status the program ends with after a dBase error.
constexpr int ErrorExitStatus = 1;

} // namespace dbase

// Opens the file named by table.Name, checks it, writes the report to
// StructFileName and only then sets DbfOpen, DbfRecCount, OutSize and
// DbfFileSize. Refused: the file is closed again and no report is written.
// A report that cannot be written closes the table again (DbfOpen 0) and
// ends the command by its IoError, which names the report.
void DbaseOpenTable(DbaseTable& table);

// Reads record n (from 1) into the table's Buffer (raw) and into record (the
// stored bytes with the deletion flag, zero bytes of the data as blanks),
// and returns 0 or the code. A number outside 1..RecordCount gives 130 and
// changes neither; a record cut short by the end of the file gives 131, the
// record then holds what was read over the previous contents.
[[nodiscard]] int DbaseReadRecord(DbaseTable& table, std::int32_t n, DbaseRecord& record);

// Reads record DbfRecNo and fills DbfNames, DbfValues and DbfRowCount with
// the first 70 fields. Values are cut at their first zero byte and at 130
// bytes; DOS code page text is shown in the program's character set. A failed
// read ends the program through DbaseReportError.
void DbaseSplitRecord(DbaseTable& table);

// Closes the file and releases Fields and Buffer. DbfOpen, DbfRecNo and
// DbfRecCount stay for the caller to clear.
void DbaseCloseTable(DbaseTable& table);

// Shows the message of code under "ERROR / NEUSTART!" and ends the program
// with status 1 through appState().DbfEndProgram; code 0 does nothing.
void DbaseReportError(int code);
