#pragma once
// The conversion command around the passes: the checks before the run dialog
// opens, the preparation each time it becomes active, and the reset after a run.

#include <cstdint>
#include <string>

#include "convert/passjob.h"

// RecCount × 1.15 × RecLen, rounded to the nearest whole number (halves to even).
[[nodiscard]] std::int64_t EstimateOutSize(std::int32_t recCount, std::int32_t recLen);

// The three checks of the Convert command: a file is open, the estimated output
// fits the free disk space, there is something to do. Each failure is
// reported to observer; true when the run dialog may open.
[[nodiscard]] bool ConversionMayStart(PassObserver& observer);

// What the run dialog prepares for a data file each time it becomes active:
// the input at its start, the counters, the estimate, translate-on-read only
// for variable records, and the split figures; what it switches off or finds
// wrong is reported to observer.
void PrepareDataRun(PassObserver& observer);

// The split figures of recCount records by splitCount: how many files and how
// many records the last one holds. With fewer records than one split file
// takes, one file and tooFewRecords: the message "SatzZahl < Split_Zahl!" is due.
struct SplitFigures {
    std::int64_t files = 0;
    std::int64_t lastCount = 0;
    bool tooFewRecords = false;
};
[[nodiscard]] SplitFigures PrepareSplitFigures(std::int64_t recCount, std::int64_t splitCount);

// The state part of the reset after a run (the window closes the record viewer first).
void ResetRunOptions();

// The name of split file number splitNo: KNDEN01c.dat gives KDEN01c1.dat,
// Ac.dat gives Ac1.dat. It counts characters, not bytes (Müllerc.dat gives
// Mllerc1.dat), and never cuts one.
[[nodiscard]] std::string SplitFileName(const std::string& savedOutName, std::int64_t splitNo);
