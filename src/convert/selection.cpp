/*
 * Decides which records of a pass are written, formats its numbers, moves its progress bar and
 * asks the stop question. CheckBeforeLoop must come before SelectRecord, since it works out the
 * cross-section step, and StartProgress must set the progress step before ProgressAdvance divides
 * by it. These figures live in RunState, from which RunPacer copies the record count and the bar's
 * position into the pass's Progress whenever it reports to the observer.
 */
#include "convert/selection.h"

#include <algorithm>

#include "platform/numbers.h"

namespace {

constexpr int CounterWidth = 7;
// Between two looks at the clock: reading it for every record would cost more
// than the record itself.
constexpr int RecordsPerClockCheck = 64;

std::string cutTo(std::string text, std::size_t width)
{
    if (text.size() > width)
        text.resize(width);
    return text;
}

void reportFailedCheck(EventKind kind, PassObserver& observer)
{
    Event event;
    event.kind = kind;
    observer.report(event);
}

void selectByPart(const SelectionOptions& o, RunState& run, std::int64_t i)
{
    if (o.partOn)
        run.recSelected = o.partStart <= i && i <= o.partStop;
}

void selectByCrossSection(const SelectionOptions& o, RunState& run, std::int64_t i)
{
    if (o.avOn) {
        const std::int64_t step = std::max<std::int64_t>(run.avStep, 1);
        run.recSelected = i % step == 0;
        if (run.recSelected)
            ++run.avTaken;
    }
    // Record 1 is taken besides the multiples of the step, without counting in avTaken unless the
    // step is 1: a step of 3 selects records 1, 3, 6 and so on.
    if (i == 1 && o.avOn)
        run.recSelected = true;
    if (!o.partOn && !o.avOn)
        run.recSelected = true;
}

} // namespace

std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator)
{
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRest = 2 * (numerator % denominator);
    // An exact half goes up only from an odd quotient: 250 / 100 stays 2, 350 / 100 becomes 4.
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

bool CheckBeforeLoop(std::int64_t n, const SelectionOptions& o, PassKind pass, RunState& run, PassObserver& observer)
{
    if (o.partStart > n || o.partStop > n) {
        reportFailedCheck(pass == PassKind::Data ? EventKind::PartBeyondCount : EventKind::PartBeyondTableCount,
                          observer);
        return false;
    }
    if (o.avOn && o.avCount > n) {
        reportFailedCheck(EventKind::CrossSectionBeyondCount, observer);
        return false;
    }
    if (o.avOn) {
        // The options dialog never leaves a count of 0 with the option on.
        const std::int64_t count = std::max<std::int64_t>(o.avCount, 1);
        std::int64_t step = RoundHalfEven(n, count);
        // A step rounded up can reach past the last record: 39 records and a count of 10 round to
        // 4, but 4 * 10 is 40, so the step becomes 3.
        if (step * count > n)
            --step;
        run.avStep = std::max<std::int64_t>(step, 1);
    }
    return true;
}

bool SelectRecord(std::int64_t i, const SelectionOptions& o, PassKind pass, RunState& run)
{
    // The order matters when both options are on, because the later call overwrites recSelected:
    // the cross-section decides in the data pass, the part in the dBase pass.
    if (pass == PassKind::Data)
        selectByPart(o, run, i);
    selectByCrossSection(o, run, i);
    if (o.avOn && run.avTaken > o.avCount)
        return false;
    if (pass == PassKind::Dbase)
        selectByPart(o, run, i);
    return true;
}

std::string RunNoText(std::int64_t runNo, bool ebcdic)
{
    std::string text = cutTo(platform::rightAligned(runNo, CounterWidth), CounterWidth);
    for (char& c : text) {
        // Blanks become zeros before the EBCDIC step, so that the leading zeros turn into 0xF0 as
        // well.
        if (c == ' ')
            c = '0';
        if (ebcdic && c >= '0' && c <= '9')
            c = static_cast<char>(0xF0 + (c - '0'));
    }
    return text;
}

std::string RecNoText(std::int64_t counter)
{
    // A count of more digits is shown whole, never cut to its first seven.
    return platform::rightAligned(counter, CounterWidth);
}

std::int64_t ProgressStepFor(std::int64_t n)
{
    const std::int64_t step = RoundHalfEven(std::max<std::int64_t>(n, 0), 100);
    // The step is a divisor in ProgressAdvance, and up to 50 records round to 0.
    return step == 0 ? 1 : step;
}

void StartProgress(std::int64_t n, RunState& run)
{
    run.progressX = 5;
    run.progressStep = ProgressStepFor(n);
}

void ProgressAdvance(std::int64_t i, RunState& run)
{
    if (i % run.progressStep == 0)
        run.progressX += 2;
}

RunPacer::RunPacer(PassObserver& observer, const RunState& run, Progress& progress, const platform::ByteFile* input)
    : m_observer(observer),
      m_run(run),
      m_progress(progress),
      m_input(input),
      m_interval(std::chrono::duration_cast<std::chrono::steady_clock::duration>(observer.progressInterval()))
{
}
bool RunPacer::timeCheck()
{
    // With no interval the very next record checks again; otherwise the following 63 pass
    // recordTop() without a look at the clock.
    m_countdown = m_interval.count() <= 0 ? 1 : RecordsPerClockCheck;
    if (m_interval.count() > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return false;
        m_next = now + m_interval;
    }
    if (show(true))
        return false;
    return m_observer.ask(Question::StopConversion, "") == Answer::Yes;
}

bool RunPacer::show(bool beforeRecord)
{
    m_progress.beforeRecord = beforeRecord;
    m_progress.recordsDone = m_run.recordNo;
    m_progress.barX = m_run.progressX;
    if (m_input)
        m_progress.bytesRead = m_input->position();
    return m_observer.progress(m_progress);
}
