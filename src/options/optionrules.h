#pragma once
// The checks of the options a person chooses before a run: each takes the
// figures and returns the German message that refuses them, or nothing when
// they may stand. The options dialog shows the message; the command line
// prints it. Counts are 64-bit so that no sum of them overflows.

#include <cstdint>
#include <optional>
#include <string>

// The highest running number that fits its field of 7 digits.
inline constexpr std::int64_t MaxRunningNumber = 9'999'999;

// Part of the file: records count from 1, and a start of 0 means record 1.
[[nodiscard]] std::optional<std::string> PartStartCheck(std::int64_t start);
// Part of the file: the start record may not lie after the stop record.
[[nodiscard]] std::optional<std::string> PartOrderCheck(std::int64_t start, std::int64_t stop);
// Part of the file: both ends within the recordCount records of the open file.
[[nodiscard]] std::optional<std::string> PartRangeCheck(std::int64_t start, std::int64_t stop,
                                                        std::int64_t recordCount);

// Cross-section: how many records to take out of recordCount. An answer of 0
// passes here; it switches the option off without a word.
[[nodiscard]] std::optional<std::string> CrossSectionCheck(std::int64_t count, std::int64_t recordCount);

// Split: records per output file; 0 means no split.
[[nodiscard]] std::optional<std::string> SplitCheck(std::int64_t perFile);

// Running number: every one of recordCount records gets start, start + 1, ...
// and the last of them must still fit the 7 digits.
[[nodiscard]] std::optional<std::string> RunningNumberCheck(std::int64_t start, std::int64_t recordCount);
// The records one output file numbers: each split file starts again, so the
// largest of them (splitCount 0: no split).
[[nodiscard]] std::int64_t NumberedRecords(std::int64_t recordCount, std::int64_t splitCount);
