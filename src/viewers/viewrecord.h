#pragma once
// The record viewer's plain part: forming records into display lines and the
// page arithmetic of its buttons, over the values it is given. The viewer
// window only shows what these return; viewersfromstate.h runs them on the
// program's state and says the notices.
//
// Lines are Windows-1252 bytes (the record-end marker is 0xAB, "«"); the
// window decodes them for the screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytefile.h"
#include "state/appstate.h"

// What the viewer reads the data file by: its form and character set, the
// figures measured at open and the tables of its character set.
struct ViewSettings {
    RecordForm recForm = RecordForm::Fix;
    bool makeFix = false;            // variable records made fixed: they still end with a delimiter
    std::int32_t recLen = 0;
    std::int32_t readWindow = 0;     // the longest record with its delimiter, as measured at open
    std::int32_t recCount = 0;
    std::int16_t viewLines = 0;      // records a page shows
    CharacterSet recType = CharacterSet::Ansi;
    unsigned char recDelim = '\n';
    bool transRead = false;          // delimited records go through tranRead as they are read
    CodeTable tranRead{};
    CodeTable ebcdicToAnsi{};
};

// Where the viewer stands in the file and what it formed last.
struct ViewCursor {
    std::int64_t filePos = 0;
    std::int32_t recNo = 1;
    RecordBuffer recBuf{};    // the record as read
    RecordBuffer recBuf2{};   // the record as shown
    std::array<Text<255>, 11> chunks;  // index 1..10
    std::int16_t chunkCount = 1;
    std::int16_t delimPos = 0;
    Text<9> recNoText;
    Text<9> startText;
};

// How many bytes the viewer reads for one record: for delimited records the
// read window measured at open (RecLen may since have become the fitted
// width of a structure scan, shorter than the records), else RecLen; never
// more than the record buffers hold.
[[nodiscard]] std::size_t ViewRecordLength(const ViewSettings& settings);

// Whether records have a length of their own (delimited) rather than RecLen.
[[nodiscard]] bool ViewRecordsDelimited(const ViewSettings& settings);

// Forms the record at the current position of file into chunks
// 1..chunkCount, leaves it in recBuf2, sets recNoText and startText,
// advances filePos and recNo and positions file at the next record.
void ViewNextRecord(const ViewSettings& settings, platform::ByteFile& file, ViewCursor& cursor);

// One record of a page: where it lies in the data file and on the page.
struct ShownRecord {
    std::int32_t recNo = 0;
    std::int64_t start = 0;      // its first byte in the data file
    std::size_t length = 0;      // its bytes, without a delimiter
    std::size_t firstLine = 0;   // its first line in ViewPage::lines
};

// What the viewer says before a page, in this order.
enum class ViewNotice {
    LastRecord,            // "Letzter Satz!" with a beep
    EstimateFirstPage,     // "Anzeige falsch bei var. Satzlg."
    EstimateNextPage,      // "Anzeige falsch bei var. Satzlg.!"
    FirstRecord,           // "Erster Satz!"
    GoToNotAllowed,        // "Nicht erlaubt für var. Satzlg.!" with a beep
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
    std::vector<ViewNotice> notices;
};

// The bytes of a record that one line of the viewer holds.
[[nodiscard]] std::size_t RecordLineBytes();

// Forms viewLines records from the current position of file into a page's
// lines and records, without moving file first.
[[nodiscard]] ViewPage FormPageRecords(const ViewSettings& settings, platform::ByteFile& file, ViewCursor& cursor);

// The first page, when the window is created.
[[nodiscard]] ViewPage ViewFirstPage(const ViewSettings& settings, platform::ByteFile& file, ViewCursor& cursor);
// "&Vwärts": the page after the one shown, or the last page.
[[nodiscard]] ViewPage ViewNextPage(const ViewSettings& settings, platform::ByteFile& file, ViewCursor& cursor);
// "&Rwärts": the page before the one shown; variable records go back to the first page.
[[nodiscard]] ViewPage ViewPreviousPage(const ViewSettings& settings, platform::ByteFile& file, ViewCursor& cursor);
// "&Gehe zu" with record number n: the page that starts there. Refused (a
// page with only the notice, and nothing read) for delimited records, which
// ViewRecordsDelimited tells before n is asked for.
[[nodiscard]] ViewPage ViewPageAt(const ViewSettings& settings, platform::ByteFile& file, ViewCursor& cursor,
                                  std::int32_t n);
