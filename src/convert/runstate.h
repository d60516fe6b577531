#pragma once
// The counters of one conversion run. The pass owns them and hands them to the
// selection, the progress bar and the control-code check; the windows see the
// figures only when the pass copies them back after the run.

#include <array>
#include <cstdint>
#include <string>

struct AppState;

struct RunState {
    // The record counter: it numbers every record of an output file, written
    // or not, and gives the running number of a written one.
    std::int64_t runNo = 1;
    // The number of the record last done in the output file being written,
    // written or not: the count the run dialog shows.
    std::int64_t recordNo = 0;
    // The current record is written.
    bool recSelected = false;
    // Cross-section: every avStep-th record is taken; avTaken counts them over
    // all split files of the run.
    std::int64_t avStep = 0;
    std::int64_t avTaken = 0;

    // Split run: how many files, the number of the next one, whether the one
    // being written is the last, and how many records the last one holds.
    std::int64_t splitFiles = 0;
    std::int64_t splitNo = 1;
    bool lastSplit = false;
    std::int64_t splitLastCount = 0;
    // Records of the output file being written.
    std::int64_t recCount = 0;

    // Progress bar of the output file being written.
    std::int32_t progressX = 5;
    std::int64_t progressStep = 1;

    // Control bytes found since the run dialog became active, per code in this
    // pass, and the run dialog's line for them.
    std::int64_t ctrlCount = 0;
    std::array<std::int64_t, 32> codeCounts{};
    std::string ctrlText;
};

// The counters the run dialog starts a run with: those it shows (the control
// bytes found since it became active). Defined in convertfromstate.cpp.
[[nodiscard]] RunState RunStateFromState(const AppState& state);

// After a run: the figures the windows show go back to the shared state
// (the running number's next start, the split files, the control bytes).
void CopyRunFigures(const RunState& run, AppState& state);
