#pragma once
// What every benchmark needs: a screen nobody sits at, sizes from the command
// line, timing, the peer programs started in the same run, and memory figures.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "convert/passjob.h"
#include "convert/rundisplay.h"
#include "platform/ui.h"

extern char** environ;

namespace bench {

// Nobody at the screen: messages go to stderr, questions are answered Yes,
// input boxes give their default, beeps are silent, Escape is never down.
class SilentScreen : public platform::UserInterface {
public:
    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType, platform::MsgButtons buttons) override
    {
        return buttons == platform::MsgButtons::YesNo ? platform::MsgResult::Yes : platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        return defaultValue;
    }
    void beep(int) override {}
    bool escapeDown() override { return false; }
};

// A run dialog nobody looks at, and a pass's observer nobody answers: an
// existing output is replaced, nothing stops the run.
class NoWindow : public RunDisplay, public PassObserver {
public:
    bool progress(const Progress&) override { return true; }
    Answer ask(Question question, const std::string&) override
    {
        return question == Question::StopConversion ? Answer::No : Answer::Yes;
    }
    void report(const Event&) override {}

    void setOutputName(const std::string&) override {}
    void setCtrlText(const std::string&) override {}
    void drawCounter(const std::string&) override {}
    void setPenColor(PenColor) override {}
    void drawProgress(int) override {}
    void refresh() override {}
    void stopTimer() override {}
    void pressStop() override {}
    void resetAfterRun() override {}
    bool replaceLogLine(std::size_t, const std::string&) override { return false; }
    void appendLogLine(const std::string&) override {}
};

// "1G", "256M", "64K" or a plain number of bytes.
inline std::int64_t parseSize(const std::string& text)
{
    std::size_t used = 0;
    const std::int64_t number = std::stoll(text, &used);
    const std::string unit = text.substr(used);
    if (unit.empty())
        return number;
    if (unit == "K" || unit == "k")
        return number << 10;
    if (unit == "M" || unit == "m")
        return number << 20;
    if (unit == "G" || unit == "g")
        return number << 30;
    throw std::invalid_argument("unknown size unit: " + unit);
}

template <typename F>
double secondsOf(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of a few runs, so that a stray hiccup of the machine does not decide.
template <typename F>
double bestOf(int runs, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, secondsOf(run));
    return best;
}

// Best of a few runs of each, taken in turns, so that a busy spell of the
// machine does not fall on one of them alone.
template <typename A, typename B>
std::pair<double, double> bestInTurns(int runs, A&& first, B&& second)
{
    double bestFirst = 1e300;
    double bestSecond = 1e300;
    for (int i = 0; i < runs; ++i) {
        bestFirst = std::min(bestFirst, secondsOf(first));
        bestSecond = std::min(bestSecond, secondsOf(second));
    }
    return {bestFirst, bestSecond};
}

// Runs a program found on PATH, its standard output going to outPath (when
// given) or into the returned text (when captured). Throws when it cannot be
// started or does not end with status 0.
struct ProgramRun {
    std::string output;
    long peakKibibytes = 0;  // of the program itself
};

inline ProgramRun runProgram(std::vector<std::string> args, const std::string& outPath = {}, bool capture = false)
{
    int pipeEnds[2] = {-1, -1};
    if (capture && ::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    } else if (!outPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (capture) {
        ::close(pipeEnds[1]);
        char buffer[256];
        for (ssize_t n; spawned == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeEnds[0]);
    }
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
    run.peakKibibytes = usage.ru_maxrss;
    return run;
}

// A fresh directory under the system's temporary one, named after the benchmark.
inline std::filesystem::path makeTemporaryDirectory(const std::string& name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    return pattern;
}

// The peak resident size of this process so far.
inline long peakKibibytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace bench
