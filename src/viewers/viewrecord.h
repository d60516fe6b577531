#pragma once
// The record viewer's plain part: forming records into display lines and the
// page arithmetic of its buttons. The viewer window only shows what these
// return; the messages and the go-to question go through ui().
//
// Lines are Windows-1252 bytes (the record-end marker is 0xAB, "«"); the
// window decodes them for the screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How many bytes the viewer reads for one record: for delimited records the
// read window measured at open (RecLen may since have become the fitted
// width of a structure scan, shorter than the records), else RecLen; never
// more than the record buffers hold.
[[nodiscard]] std::size_t ViewRecordLength();

// Forms the record at the current position of DataFile into ViewChunks
// 1..ViewChunkCount, leaves it in RecBuf2, sets ViewRecNoText and
// ViewStartText, advances FilePos and RecNo and positions DataFile at the
// next record.
void ViewNextRecord();

// Forms ViewLines records from the current position of DataFile and appends
// their lines to lines.
void ShowPageRecords(std::vector<std::string>& lines);

// One record of a page: where it lies in the data file and on the page.
struct ShownRecord {
    std::int32_t recNo = 0;
    std::int64_t start = 0;      // its first byte in the data file
    std::size_t length = 0;      // its bytes, without a delimiter
    std::size_t firstLine = 0;   // its first line in ViewPage::lines
};

// What the window shows after a page operation.
struct ViewPage {
    std::vector<std::string> lines;  // Memo1, one entry per line
    std::string lastRecNo;           // Rmemo: number of the last record shown, right-aligned in 7
    std::string lastStart;           // Pmemo: where that record starts, right-aligned in 9
                                     // (both empty for a page without records: keep what is shown)
    bool scrollBars = false;         // Memo1 gets both scroll bars (records of 60 bytes or more)
    std::vector<ShownRecord> records;
    std::size_t linesPerRecord = 1;  // a record's lines, each of up to RecordLineBytes bytes
};

// The bytes of a record that one line of the viewer holds.
[[nodiscard]] std::size_t RecordLineBytes();

// Whether records have a length of their own (delimited) rather than RecLen.
[[nodiscard]] bool ViewRecordsDelimited();

// The first page, when the window is created.
[[nodiscard]] ViewPage ViewFirstPage();
// "&Vwärts": the page after the one shown, or the last page.
[[nodiscard]] ViewPage ViewNextPage();
// "&Rwärts": the page before the one shown; variable records go back to the first page.
[[nodiscard]] ViewPage ViewPreviousPage();
// "&Gehe zu": asks for a record number and shows the page that starts there.
// Refused (no page) for variable records; a text that is not a number throws
// ConvertError.
[[nodiscard]] std::optional<ViewPage> ViewGoTo();
