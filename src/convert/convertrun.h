#pragma once
// The conversion command around the passes: the checks before the run dialog
// opens, the preparation each time it becomes active, and the reset after a run.

#include <cstdint>
#include <string>

// RecCount × 1.15 × RecLen, rounded to the nearest whole number (halves to even).
[[nodiscard]] std::int64_t EstimateOutSize(std::int32_t recCount, std::int32_t recLen);

// The three checks of the Convert command: a file is open, the estimated output
// fits the free disk space, there is something to do. Each failure beeps and
// shows its message; true when the run dialog may open.
[[nodiscard]] bool ConversionMayStart();

// What the run dialog prepares for a data file each time it becomes active:
// the input at its start, the counters, the estimate, translate-on-read only
// for variable records, and the split figures.
void PrepareDataRun();

// The split figures for RecCount records by SplitCount: SplitFiles and
// SplitLastCount, or the message "SatzZahl < Split_Zahl!" and one file.
void PrepareSplitFigures();

// The state part of the reset after a run (the window closes the record viewer first).
void ResetRunOptions();

// The name of split file number splitNo: KNDEN01c.dat gives KDEN01c1.dat,
// Ac.dat gives Ac1.dat.
[[nodiscard]] std::string SplitFileName(const std::string& savedOutName, std::int32_t splitNo);
