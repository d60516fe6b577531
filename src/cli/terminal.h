#pragma once
// The person at the terminal: messages go to standard error, each after the
// input's name, no question of a run is answered but overwriting (--force), and the run
// shows one progress line on standard error when that is a terminal.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "convert/rundisplay.h"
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
    TerminalScreen(std::string inputName, bool overwrite, std::ostream& messages = std::cerr)
        : m_inputName(std::move(inputName)), m_overwrite(overwrite), m_messages(&messages)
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
    // The pass said it finished.
    [[nodiscard]] bool finished() const { return m_finished; }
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
    bool m_overwrite = false;
    std::ostream* m_messages;
    bool m_failed = false;
    bool m_finished = false;
};

// Throughput and time left from bytes done out of a total.
struct ProgressFigures {
    std::int64_t records = 0;
    int percent = 0;
    double megabytesPerSecond = 0;
    std::int64_t secondsLeft = -1;  // unknown
};
[[nodiscard]] std::string ProgressLine(const std::string& name, const ProgressFigures& figures);

class TerminalDisplay : public RunDisplay {
public:
    // show: standard error is a terminal and --quiet was not given.
    TerminalDisplay(std::string inputName, bool show, std::vector<std::string> logTemplate);
    ~TerminalDisplay() override;

    void setOutputName(const std::string& name) override { m_outputName = name; }
    void setCtrlText(const std::string&) override {}
    // The drawn counter keeps 7 digits; the line shows the whole count.
    void drawCounter(const std::string&) override {}
    void showCount(std::int64_t counter) override;
    void setPenColor(PenColor) override {}
    void drawProgress(int x) override { m_progressX = x; }
    void refresh() override;
    [[nodiscard]] std::chrono::milliseconds refreshInterval() const override
    {
        return std::chrono::milliseconds(100);
    }
    void stopTimer() override {}
    void pressStop() override { clearLine(); }
    void resetAfterRun() override {}
    void fileWritten(const std::string& name) override { m_written.push_back(name); }
    [[nodiscard]] const std::vector<std::string>& written() const { return m_written; }
    bool replaceLogLine(std::size_t index, const std::string& line) override;
    void appendLogLine(const std::string& line) override { m_log.push_back(line); }

    [[nodiscard]] const std::vector<std::string>& logLines() const { return m_log; }
    // The file being read, whose position the line shows (null: the progress bar's).
    void watchInput(const platform::ByteFile* input) { m_input = input; }
    // Takes the progress line away, so that a message starts on a clean line.
    void clearLine();

private:
    std::string m_inputName;
    std::string m_outputName;
    const platform::ByteFile* m_input = nullptr;
    bool m_show = false;
    bool m_lineShown = false;
    std::int64_t m_records = 0;
    int m_progressX = 5;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastDraw{};
    std::vector<std::string> m_log;
    std::vector<std::string> m_written;
};
