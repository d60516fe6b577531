// zandor-convert: the conversion from a terminal and from scripts.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/cliargs.h"
#include "cli/convertinput.h"
#include "cli/layoutconvert.h"
#include "cli/outputplan.h"
#include "cli/terminal.h"
#include "codetables/codetables.h"
#include "platform/filesys.h"
#include "platform/linewriter.h"
#include "platform/stopping.h"

namespace fs = std::filesystem;

namespace {

constexpr int UsageStatus = 2;

bool hasTables(const fs::path& dir)
{
    std::error_code ignored;
    return !dir.empty() && fs::exists(dir / "customer.con", ignored);
}

// The code tables: those named by ZANDOR_DATA_DIR, the person's own start
// directory (where the window takes them from), the installation's, or the
// source tree's for a program that was built and not installed.
std::string dataDir()
{
    if (const char* named = std::getenv("ZANDOR_DATA_DIR"); named && *named)
        return named;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path own = dataHome && *dataHome ? fs::path(dataHome) / "zandor"
                         : home && *home       ? fs::path(home) / ".local/share/zandor"
                                               : fs::path();
    if (hasTables(own))
        return own.string();
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path installed = program.parent_path().parent_path() / "share/zandor";
    if (!error && hasTables(installed))
        return installed.string();
    return ZANDOR_SOURCE_DATA_DIR;
}

// What one input's conversion left: its status, its messages and its hex
// log section, kept until the inputs before it have been said.
struct JobOutcome {
    int status = 0;
    std::ostringstream messages;
    std::vector<std::string> section;
    bool started = false;
    bool done = false;
};

// A job thread's current directory is its own: a conversion enters the
// directory of its input and of its output, and the others stay where they are.
bool ownCurrentDirectory()
{
    return ::unshare(CLONE_FS) == 0;
}

void convertJob(const CliOptions& options, const CliPlaces& places, std::size_t index, JobOutcome& outcome)
{
    const std::string& input = options.inputs[index];
    if (!ownCurrentDirectory()) {
        outcome.messages << input << ": kein eigenes Arbeitsverzeichnis für die Konvertierung\n";
        outcome.status = 1;
        return;
    }
    try {
        outcome.status = ConvertInput(options, input, places, &outcome.section, nullptr, outcome.messages);
    } catch (const std::exception& error) {
        outcome.messages << input << ": " << error.what() << '\n';
        outcome.status = 1;
    }
}

// Several inputs: at most jobs of them converted at a time, each on a thread
// of its own in this process. Each input's messages are said together, in
// the order of the inputs, as soon as the ones before it have been. After a
// signal no new one starts, and every running one stops.
int convertAll(const CliOptions& options, const CliPlaces& places, std::vector<std::string>& hexLog)
{
    const std::size_t count = options.inputs.size();
    std::vector<JobOutcome> outcomes(count);
    std::mutex lock;
    std::condition_variable finished;
    std::size_t next = 0;
    // The next input nobody has taken, unless a signal came.
    const auto take = [&]() -> std::optional<std::size_t> {
        const std::lock_guard held(lock);
        if (next == count || Interrupted())
            return std::nullopt;
        outcomes[next].started = true;
        return next++;
    };
    const auto work = [&] {
        while (const auto index = take()) {
            convertJob(options, places, *index, outcomes[*index]);
            const std::lock_guard held(lock);
            outcomes[*index].done = true;
            finished.notify_one();
        }
    };
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), count);
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back(work);
    int worst = 0;
    std::size_t said = 0;
    for (; said < count; ++said) {
        const std::size_t index = said;
        std::unique_lock held(lock);
        // A signal is noted by its handler, which wakes no one: looked at now and then.
        while (!finished.wait_for(held, std::chrono::milliseconds(50), [&] {
            return outcomes[index].done || (Interrupted() && !outcomes[index].started);
        })) {
            // A job that was about to begin a write to a stalled reader when
            // the signal came is in it by now: it is told again.
            if (Interrupted())
                platform::wakeWaitingCalls();
        }
        if (!outcomes[index].done)
            break;
        held.unlock();
        std::cerr << outcomes[index].messages.str() << std::flush;
        worst = std::max(worst, outcomes[index].status);
    }
    workers.clear();
    if (Interrupted()) {
        // What the conversions stopped after a later one said, in their order.
        for (; said < count; ++said)
            if (outcomes[said].done)
                std::cerr << outcomes[said].messages.str();
        return InterruptedStatus();
    }
    for (JobOutcome& outcome : outcomes)
        for (std::string& line : outcome.section)
            hexLog.push_back(std::move(line));
    return worst;
}

int usageError(const std::string& text)
{
    std::cerr << "zandor-convert: " << text << " (Hilfe: zandor-convert --help)\n";
    return UsageStatus;
}

// Refusals that need the file system, before any input is converted.
std::optional<int> refuseBeforeRunning(const CliOptions& options, const std::string& workingDir)
{
    if (!options.outputDir.empty() && !platform::directoryExists(AbsoluteName(options.outputDir, workingDir)))
        return usageError("--output-dir " + options.outputDir + ": kein Verzeichnis");
    if (const auto collision = FindCollision(PlanOutputs(options, workingDir), options, workingDir))
        return usageError(*collision);
    if (!options.hexLog.empty() && !options.force && platform::fileExists(AbsoluteName(options.hexLog, workingDir))) {
        std::cerr << "zandor-convert: `" << options.hexLog
                  << "´: Datei existent! Nicht überschrieben (--force ersetzt sie).\n";
        return 1;
    }
    return std::nullopt;
}

int convert(const CliOptions& options, const CliPlaces& places)
{
    if (const auto refused = refuseBeforeRunning(options, places.workingDir))
        return *refused;
    // The host page stands for its four tables in every table an input loads.
    UseBuiltInCodePage(options.codePage);
    std::vector<std::string> hexLog;
    const int status = options.inputs.size() == 1
                           ? ConvertInput(options, options.inputs.front(), places, &hexLog)
                           : convertAll(options, places, hexLog);
    if (Interrupted())
        return InterruptedStatus();
    if (PipeClosed())
        return ClosedPipeStatus;
    if (options.hexLog.empty() || hexLog.empty())
        return status;
    try {
        platform::replaceFileWithLines(AbsoluteName(options.hexLog, places.workingDir), hexLog);
    } catch (const std::exception& error) {
        std::cerr << "zandor-convert: " << error.what() << '\n';
        return 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = ParseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed))
        return usageError(error->text);
    const ParsedCommandLine& line = std::get<ParsedCommandLine>(parsed);
    if (line.request == CliRequest::Help) {
        std::cout << HelpText();
        return 0;
    }
    if (line.request == CliRequest::Version) {
        std::cout << "zandor-convert " << ZANDOR_VERSION << '\n';
        return 0;
    }
    WatchInterruptions();
    WatchClosedPipe();
    const CliPlaces places{dataDir(), platform::currentDir()};
    if (line.options.copybook.list)
        return ListLayout(line.options, places);
    return convert(line.options, places);
}
