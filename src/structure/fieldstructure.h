#pragma once
// The field-structure scan of a delimited data file: how many fields its
// records have and how wide each field is at most. It writes the structure
// file (StructFileName, a *.std file), the widths into the structure scan
// dialog's width list, RecLen as the total width and, with the error-log
// option on, "Error.log" with every record whose field count differs from
// the first record's.

#include <cstdint>
#include <string>
#include <string_view>

// What the scan shows while it runs; the structure scan dialog implements it.
// Every text is UTF-8.
class StructureScanDisplay {
public:
    virtual ~StructureScanDisplay() = default;

    // The largest field count so far, as the maximum display's single line.
    virtual void ShowMaxFieldCount(std::string_view line) = 0;
    // The record being read: the record display's single line becomes
    // RecordNoText(recordNo). Called for every record, so an implementation
    // keeps the number and shows it when the screen is drawn.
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
