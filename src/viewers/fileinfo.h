#pragma once
// The file info window's plain part: the figures it lists of the open data file.

#include <cstdint>

#include "platform/bytefile.h"
#include "state/tokens.h"

// The record length without the line end of fixed records that end with one:
// two bytes for CR LF, one for a line feed alone, as the first record of
// dataFile (null: no data file open, CR LF taken) has it. Other records are
// shown with recLen as it is. The file keeps its position.
[[nodiscard]] std::int32_t InfoRecordLength(RecordForm form, RecordEnd end, std::int32_t recLen,
                                            platform::ByteFile* dataFile);
