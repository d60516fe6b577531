#pragma once
// Variable records: a window of RecLen bytes read from the file becomes one
// record of fixed length ending in CR LF, and delimited fields can be fitted
// to the widths the structure scan found.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// FieldWidths[k + 1] := line k as a whole number, for the first 128 lines;
// empty lines at the end are left out. A line that is not a whole number
// throws the conversion error before anything is changed. Returns how many
// widths there are.
std::int32_t LoadFieldWidths(const std::vector<std::string>& lines);

// The rules for the records of one pass, taken from the state once.
struct ShapeSettings {
    std::int32_t recLen = 0;
    unsigned char recDelim = '\n';
    unsigned char blank = ' ';          // the blank of the file's character set
    bool translateOnRead = false;
    bool crBlankedOnRead = false;       // the read turned every CR into a blank
    bool fitFields = false;
    unsigned char fieldDelim = 0;
    bool hasTextDelim = false;
    unsigned char textDelim = 0;
    std::int32_t widthCount = 0;        // FieldWidths[1] .. [widthCount] hold widths
};

// The settings of a data pass over the open file (fitFields when a field
// delimiter is chosen and widths were loaded).
[[nodiscard]] ShapeSettings CurrentShapeSettings(std::int32_t widthCount);

struct ShapeResult {
    std::size_t length = 0;     // bytes of the shaped record
    std::size_t consumed = 0;   // bytes of the window that belong to it, its delimiter included
    std::int32_t longField = 0; // a field longer than its width (its number), or 0
};

// How many bytes the record buffer of a pass needs beyond RecLen.
constexpr std::size_t ShapeMargin = 4;

// Shapes the record in record[0, readCount), with readCount <= recLen and
// record holding at least recLen + ShapeMargin bytes. The record ends at the
// first delimiter; without one among the bytes read (the last record of a file
// that does not end with one) at the end of the bytes read. Its CR before the
// delimiter, the delimiter and the rest become blanks, and CR LF ends it:
// recLen bytes, or one more when the data would not fit (a file with LF line
// ends, whose longest line has no room for the CR). With field fitting the
// data bytes are fitted and the record is recLen bytes followed by CR LF.
[[nodiscard]] ShapeResult ShapeRecord(unsigned char* record, std::size_t readCount, const ShapeSettings& settings,
                                      std::vector<unsigned char>& work);
