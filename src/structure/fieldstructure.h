#pragma once
// The field-structure scan of a delimited data file: how many fields its
// records have and how wide each field is at most. It writes the structure
// file (StructFileName, a *.std file), the widths into the structure scan
// dialog's width list, RecLen as the total width and, with the error-log
// option on, "Error.log" with every record whose field count differs from
// the first record's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// As in platform/bytesearch.h, which is not included here: forms that include
// this header see Qt's emit macro.
namespace platform {
enum class SearchLevel;
SearchLevel bestSearchLevel();
} // namespace platform

// What the scan shows while it runs; the structure scan dialog implements it.
// Every text is UTF-8.
class StructureScanDisplay {
public:
    virtual ~StructureScanDisplay() = default;

    // The largest field count so far, as the maximum display's single line.
    virtual void ShowMaxFieldCount(std::string_view line) = 0;
    // The record being read: the record display's single line becomes
    // RecordNoText(recordNo). Called often (for a run of plain records once,
    // with the last one's number), so an implementation keeps the number and
    // shows it when the screen is drawn.
    virtual void ShowRecordNo(std::int32_t recordNo) = 0;
    // Adds a line to the status memo.
    virtual void AddStatusLine(std::string_view line) = 0;
    // Adds a line (one field width) to the width list.
    virtual void AddWidthLine(std::string_view line) = 0;
    // Stops the timer that started the scan.
    virtual void StopTimer() = 0;
};

// The record display's line for a record number: right-aligned in 7 characters.
[[nodiscard]] std::string RecordNoText(std::int32_t recordNo);

// Scans DataFile once per structure scan dialog (ScanDone blocks a second
// run) and reports through display; reads and writes its values in
// appState(). Returns false, after saying so, when no data file is open.
// An input/output error ends the scan by its exception; a structure file
// that cannot be written leaves the older one as it was.
bool ScanFieldStructure(StructureScanDisplay& display);

// How the scan goes through the records. Both ways give the same result; the
// record-by-record way is there to check the faster one against.
struct StructureScanWay {
    // Whole buffers of plain records at once, a mask word of 64 bytes at a
    // time; records that need more (a new largest field count, a record for
    // "Error.log", one near the buffer's end) are still taken one by one.
    bool wordAtATime = true;
    platform::SearchLevel level = platform::bestSearchLevel();
    // Bytes read at once (a little over; at least two record buffers).
    std::size_t buffer = std::size_t{128} << 10;
};
bool ScanFieldStructure(StructureScanDisplay& display, const StructureScanWay& way);
