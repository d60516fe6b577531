#pragma once
// Variable records: a window read from the file becomes one record of fixed
// length ending in CR LF, and delimited fields can be fitted to the widths the
// structure scan found.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/appstate.h"

struct ConversionSettings;

// The widths of the first 128 lines of a width list; empty lines at the end
// are left out. A line that is not a whole number throws the conversion error.
[[nodiscard]] std::vector<std::int32_t> ParseFieldWidths(const std::vector<std::string>& lines);

// FieldWidths[k + 1] := line k as a whole number (ParseFieldWidths), nothing
// changed when a line is not a number. Returns how many widths there are.
std::int32_t LoadFieldWidths(const std::vector<std::string>& lines);
// FieldWidths[k + 1] := widths[k], for widths parsed already (the settings' own).
std::int32_t StoreFieldWidths(const std::vector<std::int32_t>& widths);

// The rules for the records of one pass.
struct ShapeSettings {
    // Length of a shaped record with its CR LF; a record whose data would not
    // fit is made longer rather than cut.
    std::int32_t width = 0;
    // Fitted records: their width before the CR LF.
    std::int32_t fitWidth = 0;
    unsigned char recDelim = '\n';
    unsigned char blank = ' ';          // the blank of the file's character set
    bool translateOnRead = false;
    CodeTable readTable{};
    bool crBlankedOnRead = false;       // the read turned every CR into a blank
    bool fitFields = false;
    unsigned char fieldDelim = 0;
    bool hasTextDelim = false;
    unsigned char textDelim = 0;
    std::vector<std::int32_t> widths;   // of the fields 1, 2, ...
};

// The settings of a data pass: recLen is the width of a shaped record.
[[nodiscard]] ShapeSettings ShapeSettingsFor(const ConversionSettings& settings, std::int32_t width);
// The same from the shared state, with the first widthCount of FieldWidths.
[[nodiscard]] ShapeSettings CurrentShapeSettings(std::int32_t widthCount);

// Where a record lies in the bytes read for it.
struct RecordBounds {
    std::size_t dataEnd = 0;   // its data ends here, before a CR of CR LF and the delimiter
    std::size_t consumed = 0;  // bytes that belong to it, its delimiter included
};

// Translates on read when that is on (in place) and finds the record's end:
// the first delimiter, or, without one, the end of the bytes read.
[[nodiscard]] RecordBounds FindRecord(unsigned char* record, std::size_t readCount, const ShapeSettings& settings);

struct ShapeResult {
    std::size_t length = 0;     // bytes of the shaped record
    std::size_t consumed = 0;   // bytes of the window that belong to it, its delimiter included
    std::size_t dataEnd = 0;    // bytes of data (before fitting)
    std::int32_t longField = 0; // a field longer than its width (its number), or 0
};

// How many bytes the record buffer of a pass needs beyond the window and width.
constexpr std::size_t ShapeMargin = 4;

// Shapes the record in record[0, readCount), record holding at least
// max(readCount, width, fitWidth + 2) + ShapeMargin bytes. Its CR before the
// delimiter, the delimiter and the rest become blanks, and CR LF ends it. With
// field fitting the fields are fitted, each to its width with its delimiter
// removed, and the record is fitWidth bytes followed by CR LF. When placed is
// given, placed[p] is where data byte p went (-1: it was a delimiter).
[[nodiscard]] ShapeResult ShapeRecord(unsigned char* record, std::size_t readCount, const ShapeSettings& settings,
                                      std::vector<unsigned char>& work,
                                      std::vector<std::int32_t>* placed = nullptr);
