#pragma once
// The file info window's plain part: the figures it lists of the open data file.

#include <cstdint>

// The record length without the line end of fixed records that end with one:
// two bytes for CR LF, one for a line feed alone, as the file's first record
// has it. Other records are shown with RecLen as it is.
[[nodiscard]] std::int32_t InfoRecordLength();
