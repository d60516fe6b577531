#pragma once
// The per-record rules both conversion passes share: the checks before the
// record loop, which records are written, the stop request by the Escape key,
// the running number, the record counter and the progress bar. The counters
// they move belong to the run (RunState).

#include <chrono>
#include <cstdint>
#include <string>

#include "convert/passjob.h"
#include "platform/bytefile.h"
#include "convert/runstate.h"

struct AppState;

enum class PassKind { Data, Dbase };

// The part and cross-section options of a run.
struct SelectionOptions {
    bool partOn = false;
    std::int64_t partStart = 0;
    std::int64_t partStop = 0;
    bool avOn = false;
    std::int64_t avCount = 0;
};

[[nodiscard]] SelectionOptions SelectionFromState(const AppState& state);

// numerator / denominator rounded to the nearest whole number, halves to the
// even neighbour (denominator > 0).
[[nodiscard]] std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator);

// The part check, the cross-section check and the cross-section step for a
// loop over n records. False when a check failed: its event has been
// reported; the pass then goes to its end steps.
[[nodiscard]] bool CheckBeforeLoop(std::int64_t n, const SelectionOptions& options, PassKind pass, RunState& run,
                                   PassObserver& observer);

// Decides whether record i (from 1) is written (run.recSelected). False when
// the cross-section is complete: the pass ends at once, record i is not read.
[[nodiscard]] bool SelectRecord(std::int64_t i, const SelectionOptions& options, PassKind pass, RunState& run);

// The running number: 7 digits with leading zeros (4711 gives 0004711), as
// EBCDIC digits (0xF0 to 0xF9) when ebcdic is set.
[[nodiscard]] std::string RunNoText(std::int64_t runNo, bool ebcdic);

// The record counter as the run dialog shows it: right-aligned in 7 characters,
// or as many as its digits take.
[[nodiscard]] std::string RecNoText(std::int64_t counter);

// Records per progress step for an output file of n records.
[[nodiscard]] std::int64_t ProgressStepFor(std::int64_t n);
// At the start of every output file: progressX 5 and progressStep for n records.
void StartProgress(std::int64_t n, RunState& run);
// The progress step for record i: every progressStep-th record moves the bar.
void ProgressAdvance(std::int64_t i, RunState& run);

// Tells the observer where the pass stands (the records done in the output
// file, the progress bar) from a time check, so that a pass over millions of
// records does not wait for the person: at most once every
// progressInterval(), always at the first record, and at the end. A stop the
// observer asks for is confirmed by the question "STOP KONVERTIERUNG?".
class RunPacer {
public:
    // progress: what the pass keeps up to date beside the run's counters;
    // input, when given, tells the bytes read.
    RunPacer(PassObserver& observer, const RunState& run, Progress& progress,
             const platform::ByteFile* input = nullptr);

    // At the top of every record, before it is read. True when a stop was
    // asked for and the question answered Yes. Between two looks at the clock it only counts.
    [[nodiscard]] bool recordTop() { return --m_countdown <= 0 && timeCheck(); }
    // How many records from here pass the top without a look at the clock, and
    // passing that many (or fewer) at once.
    [[nodiscard]] int quietRecords() const { return m_countdown > 1 ? m_countdown - 1 : 0; }
    void passQuietly(int records) { m_countdown -= records; }
    // At the end of the record loop, and where an output file starts: the
    // figures as they stand, whatever the clock says.
    void finish() { (void)show(false); }

private:
    // Looks at the clock; when the time has come, shows the counter and asks.
    [[nodiscard]] bool timeCheck();
    // False when the observer asks to stop.
    [[nodiscard]] bool show(bool beforeRecord);

    PassObserver& m_observer;
    const RunState& m_run;
    Progress& m_progress;
    const platform::ByteFile* m_input = nullptr;
    std::chrono::steady_clock::duration m_interval;
    std::chrono::steady_clock::time_point m_next{};
    int m_countdown = 0;
};
