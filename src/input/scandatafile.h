#pragma once
// Opening and measuring a data file: its record form and length, the window
// its records are read through, how many there are, the longest one. The scan
// returns what it found; the window copies it into its state
// (input/inputfromstate.cpp), the command line builds its settings from it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "state/tokens.h"

namespace platform {
class ByteFile;
}

// What the file type and delimiter dialogs chose before the file is opened.
struct ScanChoice {
    RecordForm recForm = RecordForm::Fix;
    RecordEnd recEnd = RecordEnd::Yes;
    // Variable records: the byte that ends each one (a line end makes it LF).
    unsigned char recDelim = '\n';
    // Variable records are made fixed by the pass; fixed ones keep their length.
    bool makeFix = false;
};

// What the scan found.
struct FileLayout {
    RecordForm recForm = RecordForm::Fix;
    // No, when the first block has no line end the length could be taken from.
    RecordEnd recEnd = RecordEnd::Yes;
    unsigned char recDelim = '\n';
    // Fixed records: their length. Variable: the longest with room for its delimiter.
    std::int32_t recLen = 0;
    // The bytes read for one record, and the width of a variable record made fixed with its CR LF (0: none).
    std::int32_t readWindow = 0;
    std::int32_t fixedWidth = 0;
    // Every record the file holds; more than MostNumberedRecords is possible.
    std::int64_t records = 0;
    // The size measured: less than the size at the open when the file shrank during the walk.
    std::int64_t fileSize = 0;
    // Variable records: the longest record's bytes without its delimiter.
    std::size_t longest = 0;
    // Variable records: a record longer than the record buffers stopped the walk.
    bool tooLong = false;

    // The records that can be numbered (RecCount).
    [[nodiscard]] std::int32_t numberedRecords() const;
};

// Record numbers are 32-bit, and the number of the record after a page or a
// run (one past the last record) must fit them too.
constexpr std::int64_t MostNumberedRecords = 2147483647 - 1;

// What the scan tells the person, in the order it happens.
enum class ScanEvent {
    NoLineEnd,          // fixed records without CR/LF in the first block: the length is asked next
    LengthOutOfRange,   // the length given lies outside 1..RecBufSize: it is asked again
    WalkStarts,         // the walk over the records begins
    RecordTooLong,      // a record does not fit the record buffers: the walk stopped there
    TooManyRecords,     // more records than can be numbered
};

// The person the scan asks and tells.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // The record length, when the file does not give it. Asked again while it
    // is outside 1..RecBufSize; an exception ends the scan.
    virtual std::int32_t recordLength() = 0;
    virtual void report(ScanEvent event) = 0;
};

// Measures the open file from its start and leaves it there. An input/output
// error ends the scan by its exception.
[[nodiscard]] FileLayout ScanDataFile(platform::ByteFile& file, const ScanChoice& choice, ScanObserver& observer);

// The window's open: InFileName opened as DataFile, measured and copied into
// the state with the viewer's lines and the output names (inputfromstate.cpp).
// May ask for the record length. An input/output error or a typed text that is
// not a number ends the open command by its exception; the state reached up
// to there stays. Returns the number of records the file holds, which may be
// more than RecCount can number (the warning of TooManyRecordsText() has then
// been shown).
std::int64_t ScanDataFile();

// The fixed records of a file of size bytes: a trailing part shorter than
// length is a last, short record of its own, so that no byte is left out.
[[nodiscard]] std::int64_t FixedRecordCount(std::int64_t size, std::int32_t length);

// The record length of a fixed file with line ends, from its first bytes:
// up to its first LF, which must lie in the first RecBufSize bytes; 0 without one.
[[nodiscard]] std::int32_t FirstLineEndLength(std::span<const unsigned char> first);

// The warning for a file with more records than RecCount can number.
[[nodiscard]] std::string TooManyRecordsText();

// The record length the person raises in the record-length window (length at
// least RecLen, at most RecBufSize). The window the records are read through
// and the width of a record made fixed grow by as much, so that the
// conversion reads and writes the length the window shows.
void RaiseRecordLength(std::int32_t length);
