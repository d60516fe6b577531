#pragma once
// The person at the terminal: messages go to standard error, each after the
// input's name; the questions of a pass are the TerminalObserver's, and it
// shows one progress line on standard error when that is a terminal.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "convert/passjob.h"
#include "platform/bytefile.h"
#include "platform/ui.h"
#include "state/shell.h"

// Ctrl-C, a request to terminate and a closed pipe stop a run as Escape stops it in the
// window: the unfinished output is dropped and the input fails.
void WatchInterruptions();
[[nodiscard]] bool Interrupted();
// The exit status the signal asks for, as shells expect it: 128 and its number.
[[nodiscard]] int InterruptedStatus();
// A process that runs many conversions (the Python module) starts each one unstopped.
void ClearInterruption();

// A reader of standard output that has gone (a closed pipe: `| head`) stops
// the run as a signal does: its write fails with EPIPE instead of killing the
// process, so that what the run made in $TMPDIR goes, and nothing more is said.
void WatchClosedPipe();
[[nodiscard]] bool PipeClosed();
// The exit status of a run its closed pipe stopped, as shells expect.
constexpr int ClosedPipeStatus = 128 + 13;

class TerminalScreen : public platform::UserInterface, public MainShell {
public:
    // messages: where the lines go (a job's own until its turn to be written).
    explicit TerminalScreen(std::string inputName, std::ostream& messages = std::cerr)
        : m_inputName(std::move(inputName)), m_messages(&messages)
    {
    }

    // A message of the converter's own, said as the window's are.
    void say(const std::string& text) const;

    // A message with the stop icon or an error dialog was shown: the input failed.
    [[nodiscard]] bool failed() const { return m_failed; }
    void fail(const std::string& text)
    {
        say(text);
        m_failed = true;
    }
    // A failure said later, or not at all.
    void fail() { m_failed = true; }
    // Called before each message line, to take the progress line away first.
    std::function<void()> beforeMessage;

    void messageBox(const std::string& text, const std::string& caption, platform::MsgIcon icon) override;
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType type,
                                      platform::MsgButtons buttons) override;
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultValue) override;
    void beep(int) override {}
    bool escapeDown() override { return Interrupted(); }

    void addLogLine(const std::string&) override {}
    void setStatusLine(const std::string&) override {}
    void grayLog() override {}

private:
    std::string m_inputName;
    std::ostream* m_messages;
    bool m_failed = false;
};

// Throughput and time left from bytes done out of a total.
struct ProgressFigures {
    std::int64_t records = 0;
    int percent = 0;
    double megabytesPerSecond = 0;
    std::int64_t secondsLeft = -1;  // unknown
};
[[nodiscard]] std::string ProgressLine(const std::string& name, const ProgressFigures& figures);

// The person at the terminal as a pass sees them: the questions get the
// answers the command line gave (an existing output is replaced only with
// --force; a stop asked for by a signal is confirmed), the messages are said
// on standard error, a failure or a refusal fails the input, and the run shows
// one progress line on standard error when that is a terminal. It decides
// from the events' kinds and the types of their messages, never from a text.
class TerminalObserver : public PassObserver {
public:
    // show: standard error is a terminal and --quiet was not given.
    TerminalObserver(TerminalScreen& screen, std::string inputName, bool overwrite, bool show,
                     std::vector<std::string> logTemplate);
    ~TerminalObserver() override;
    TerminalObserver(const TerminalObserver&) = delete;
    TerminalObserver& operator=(const TerminalObserver&) = delete;

    bool progress(const Progress& progress) override;
    Answer ask(Question question, const std::string& subject) override;
    void report(const Event& event) override;
    [[nodiscard]] std::chrono::milliseconds progressInterval() const override
    {
        return std::chrono::milliseconds(100);
    }

    [[nodiscard]] const std::vector<std::string>& written() const { return m_written; }
    void appendLogLine(const std::string& line) { m_log.push_back(line); }
    [[nodiscard]] const std::vector<std::string>& logLines() const { return m_log; }
    // Takes the progress line away, so that a message starts on a clean line.
    void clearLine();

private:
    void draw(const Progress& progress);

    TerminalScreen& m_screen;
    std::string m_inputName;
    bool m_overwrite = false;
    bool m_show = false;
    bool m_lineShown = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastDraw{};
    std::vector<std::string> m_log;
    std::vector<std::string> m_written;
};
