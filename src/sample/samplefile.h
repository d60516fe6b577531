#pragma once
// Sample files: the record the viewer shows, perhaps edited, written a chosen
// number of times in the input file's own character set under SampleFileName.

#include <cstdint>
#include <string_view>

#include "state/appstate.h"

// Where the writing shows its progress: the dialog draws the marks and the
// counter.
class SampleDisplay {
public:
    virtual ~SampleDisplay() = default;
    // A thin progress mark at x.
    virtual void addMark(int x) = 0;
    // The number of records written so far.
    virtual void showCount(std::int32_t count) = 0;
    // The writing has ended; what is still to be drawn is drawn now.
    virtual void finish() = 0;
};

// A typed count read like the old run-time library's number reader: on
// failure errorPosition is the 1-based position of the first character that
// does not belong to a whole number, and value is 0.
struct SampleCount {
    std::int32_t value = 0;
    int errorPosition = 0;
};
[[nodiscard]] SampleCount ReadSampleCount(std::string_view text);

// Records per progress mark: count / 100 rounded to the nearest whole number
// (halves to the even one), at least 1.
[[nodiscard]] std::int32_t SampleProgressStep(std::int32_t count);

// The x of the first mark; each further mark is 3 pixels to the right.
inline constexpr int FirstMarkX = 313;

// Translates the first length bytes of record from ANSI to EBCDIC through
// "anstoebc.con" from the start directory; a missing table is reported and
// leaves the record as it is. Closes the table file; WorkDir is current after.
void RecordToEbcdic(unsigned char* record, std::size_t length);

// The Start button's work: puts the record into the file's character set,
// checks the room for all copies, writes SampleCountText copies of it into
// SampleFileName and says "Sample_File Ready!". RecBuf2 keeps the record as
// shown, with the edits. A write failure throws IoError; the sample file then
// keeps what it held before.
void WriteSampleFile(SampleDisplay& display);
