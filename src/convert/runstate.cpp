#include "convert/runstate.h"

#include <algorithm>
#include <limits>

#include "state/appstate.h"

namespace {

// A figure of the run as the shared state holds it.
std::int32_t narrow(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

RunState RunStateFromState(const AppState& s)
{
    RunState run;
    run.ctrlCount = s.CtrlCount;
    run.ctrlText = s.CtrlText.str();
    run.splitFiles = s.SplitFiles;
    run.splitNo = s.SplitNo;
    run.splitLastCount = s.SplitLastCount;
    run.lastSplit = s.LastSplit == 1;
    return run;
}

void CopyRunFigures(const RunState& run, AppState& s)
{
    s.RunNoStart = narrow(run.runNo);
    s.RecSelected = run.recSelected ? 1 : 0;
    s.AvStep = narrow(run.avStep);
    s.AvTaken = narrow(run.avTaken);
    s.SplitFiles = narrow(run.splitFiles);
    s.SplitNo = narrow(run.splitNo);
    s.LastSplit = run.lastSplit ? 1 : 0;
    s.SplitLastCount = narrow(run.splitLastCount);
    s.ProgressX = run.progressX;
    s.ProgressStep = narrow(run.progressStep);
    s.CtrlCount = narrow(run.ctrlCount);
    s.CtrlText = run.ctrlText;
    for (std::size_t c = 0; c < run.codeCounts.size(); ++c)
        s.CodeCounts[c] = narrow(run.codeCounts[c]);
}
