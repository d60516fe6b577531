#include "cli/terminal.h"

#include <csignal>
#include <cerrno>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>

#include "convert/passrules.h"
#include "platform/stopping.h"

namespace {

volatile std::sig_atomic_t pipeClosed = 0;

void noteClosedPipe(int)
{
    pipeClosed = 1;
}

void noteInterruption(int signal)
{
    const int savedErrno = errno;
    // The threads that wait in a write to a stalled reader get it too.
    platform::noteStop(signal);
    errno = savedErrno;
}

} // namespace

void WatchInterruptions()
{
    struct sigaction action {};
    action.sa_handler = noteInterruption;
    sigemptyset(&action.sa_mask);
    // No restart: a read of standard input that waits ends at once.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted()
{
    return platform::stopRequested();
}

void WatchClosedPipe()
{
    struct sigaction action {};
    action.sa_handler = noteClosedPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

bool PipeClosed()
{
    return pipeClosed != 0;
}

void ClearInterruption()
{
    platform::clearStop();
}

int InterruptedStatus()
{
    return 128 + platform::stopSignal();
}

void TerminalScreen::say(const std::string& text) const
{
    if (PipeClosed())
        return;
    if (beforeMessage)
        beforeMessage();
    *m_messages << m_inputName << ": " << text << '\n';
}

void TerminalScreen::messageBox(const std::string& text, const std::string&, platform::MsgIcon icon)
{
    // The program's stop boxes refuse or end what was asked; the others tell.
    if (icon == platform::MsgIcon::Stop)
        m_failed = true;
    say(text);
}

platform::MsgResult TerminalScreen::messageDialog(const std::string& text, platform::MsgDlgType type,
                                                  platform::MsgButtons buttons)
{
    if (text.rfind(FinishedLine, 0) == 0) {
        m_finished = true;
        // What follows the end line (a short last record) is said.
        const std::size_t more = text.find('\n');
        if (more != std::string::npos)
            say(text.substr(more + 1));
        return platform::MsgResult::Ok;
    }
    if (text == "Datei existent! Überschreiben?") {
        if (m_overwrite)
            return platform::MsgResult::Yes;
        fail("Datei existent! Nicht überschrieben (--force ersetzt sie).");
        return platform::MsgResult::No;
    }
    if (text == "STOP KONVERTIERUNG?" && Interrupted()) {
        m_failed = true;  // what was written is said when the pass has ended
        return platform::MsgResult::Yes;
    }
    if (buttons == platform::MsgButtons::YesNo) {
        // No question of a run is left to the terminal; none is answered Yes blindly.
        fail(text + " Nein.");
        return platform::MsgResult::No;
    }
    if (type == platform::MsgDlgType::Error) {
        fail(text);
        return platform::MsgResult::Ok;
    }
    // Where an inserted text lands is the person's own choice, said already.
    if (type != platform::MsgDlgType::Information)
        say(text);
    return platform::MsgResult::Ok;
}

std::string TerminalScreen::inputBox(const std::string&, const std::string& prompt, const std::string& defaultValue)
{
    fail("Keine Angabe für \"" + prompt + "\" (siehe --help).");
    return defaultValue;
}

std::string ProgressLine(const std::string& name, const ProgressFigures& figures)
{
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.1f", figures.megabytesPerSecond);
    std::string line = name + ": " + std::to_string(figures.records) + " Sätze, " + std::to_string(figures.percent) +
                       " %, " + speed + " MB/s";
    if (figures.secondsLeft >= 0) {
        char left[32];
        std::snprintf(left, sizeof left, "%lld:%02lld", static_cast<long long>(figures.secondsLeft / 60),
                      static_cast<long long>(figures.secondsLeft % 60));
        line += ", noch " + std::string(left);
    }
    return line;
}

TerminalDisplay::TerminalDisplay(std::string inputName, bool show, std::vector<std::string> logTemplate)
    : m_inputName(std::move(inputName)), m_show(show), m_log(std::move(logTemplate))
{
}

TerminalDisplay::~TerminalDisplay()
{
    clearLine();
}

void TerminalDisplay::showCount(std::int64_t counter)
{
    // The counter is the number of records done.
    m_records = counter;
}

void TerminalDisplay::refresh()
{
    if (!m_show)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_lineShown && now - m_lastDraw < refreshInterval())
        return;
    m_lastDraw = now;
    ProgressFigures figures;
    figures.records = m_records;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    std::int64_t done = 0;
    std::int64_t total = 0;
    if (m_input) {
        done = m_input->position();
        total = m_input->size();
    } else {
        done = (m_progressX - 5) / 2;
        total = 100;
    }
    figures.percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(done * 100 / total, 100)) : 0;
    if (m_input && seconds > 0)
        figures.megabytesPerSecond = static_cast<double>(done) / 1e6 / seconds;
    if (done > 0 && seconds > 0.5)
        figures.secondsLeft = static_cast<std::int64_t>(seconds * static_cast<double>(total - done) / static_cast<double>(done));
    std::cerr << "\r\033[K" << ProgressLine(m_inputName, figures) << std::flush;
    m_lineShown = true;
}

void TerminalDisplay::clearLine()
{
    if (!m_lineShown)
        return;
    std::cerr << "\r\033[K" << std::flush;
    m_lineShown = false;
}

bool TerminalDisplay::replaceLogLine(std::size_t index, const std::string& line)
{
    if (index >= m_log.size())
        return false;
    m_log[index] = line;
    return true;
}
