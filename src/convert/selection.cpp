#include "convert/selection.h"

#include <algorithm>

#include "platform/numbers.h"
#include "state/appstate.h"

namespace {

constexpr int CounterWidth = 7;
// Between two looks at the clock: reading it for every record would cost more
// than the record itself.
constexpr int RecordsPerClockCheck = 16;

std::string cutTo(std::string text, std::size_t width)
{
    if (text.size() > width)
        text.resize(width);
    return text;
}

void reportFailedCheck(const std::string& text, const std::string& caption, RunDisplay& display)
{
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox(text, caption, platform::MsgIcon::Stop);
    display.resetAfterRun();
}

void selectByPart(AppState& s, std::int32_t i)
{
    if (s.PartOn == 1)
        s.RecSelected = (s.PartStart <= i && i <= s.PartStop) ? 1 : 0;
}

void selectByCrossSection(AppState& s, std::int32_t i)
{
    if (s.AvOn == 1) {
        const std::int32_t step = std::max(s.AvStep, 1);
        if (i % step == 0) {
            s.RecSelected = 1;
            ++s.AvTaken;
        } else {
            s.RecSelected = 0;
        }
    }
    if (i == 1 && s.AvOn == 1)
        s.RecSelected = 1;
    if (s.PartOn == 0 && s.AvOn == 0)
        s.RecSelected = 1;
}

} // namespace

std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator)
{
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

bool CheckBeforeLoop(std::int32_t n, PassKind pass, RunDisplay& display)
{
    AppState& s = appState();
    if (s.PartStart > n || s.PartStop > n) {
        reportFailedCheck(pass == PassKind::Data ? "Start_Satz OR Stop_Satz > SatzZahl!"
                                                 : "Start_Satz oder Stop_Satz > SatzZahl!",
                          "Part_Of_File", display);
        return false;
    }
    if (s.AvOn == 1 && s.AvCount > n) {
        reportFailedCheck("Querschnitt_Zahl > SatzZahl!", "Average_Of_File", display);
        return false;
    }
    if (s.AvOn == 1) {
        // The options dialog never leaves a count of 0 with the option on.
        const std::int32_t count = std::max(s.AvCount, 1);
        auto step = static_cast<std::int32_t>(RoundHalfEven(n, count));
        if (static_cast<std::int64_t>(step) * count > n)
            --step;
        s.AvStep = std::max(step, 1);
    }
    return true;
}

bool SelectRecord(std::int32_t i, PassKind pass)
{
    AppState& s = appState();
    if (pass == PassKind::Data)
        selectByPart(s, i);
    selectByCrossSection(s, i);
    if (s.AvOn == 1 && s.AvTaken > s.AvCount)
        return false;
    if (pass == PassKind::Dbase)
        selectByPart(s, i);
    return true;
}

bool StopRequested()
{
    if (!ui().escapeDown())
        return false;
    ui().beep(platform::beep::CriticalStop);
    return ui().messageDialog("STOP KONVERTIERUNG?", platform::MsgDlgType::Warning,
                              platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

std::string RunNoText(std::int32_t runNo, bool ebcdic)
{
    std::string text = cutTo(platform::rightAligned(runNo, CounterWidth), CounterWidth);
    for (char& c : text) {
        if (c == ' ')
            c = '0';
        if (ebcdic && c >= '0' && c <= '9')
            c = static_cast<char>(0xF0 + (c - '0'));
    }
    return text;
}

void CounterStep()
{
    ++appState().RunNoStart;
}

std::string RecNoText(std::int32_t counter)
{
    return cutTo(platform::rightAligned(counter, CounterWidth), CounterWidth);
}

std::int32_t ProgressStepFor(std::int32_t n)
{
    const auto step = static_cast<std::int32_t>(RoundHalfEven(std::max(n, 0), 100));
    return step == 0 ? 1 : step;
}

void StartProgress(std::int32_t n)
{
    AppState& s = appState();
    s.ProgressX = 5;
    s.ProgressStep = ProgressStepFor(n);
}

void ProgressAdvance(std::int32_t i, RunDisplay& display)
{
    AppState& s = appState();
    if (i % s.ProgressStep != 0)
        return;
    s.ProgressX += 2;
    display.drawProgress(s.ProgressX);
}

RunPacer::RunPacer(RunDisplay& display)
    : m_display(display),
      m_interval(std::chrono::duration_cast<std::chrono::steady_clock::duration>(display.refreshInterval()))
{
}

bool RunPacer::timeCheck()
{
    m_countdown = m_interval.count() <= 0 ? 1 : RecordsPerClockCheck;
    if (m_interval.count() > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return false;
        m_next = now + m_interval;
    }
    show();
    return StopRequested();
}

void RunPacer::show()
{
    m_display.drawCounter(RecNoText(appState().RunNoStart));
    m_display.refresh();
}

void RunPacer::finish()
{
    show();
}
