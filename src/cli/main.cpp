// zandor-convert: the conversion from a terminal and from scripts.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cliargs.h"
#include "cli/convertinput.h"
#include "cli/layoutconvert.h"
#include "cli/outputplan.h"
#include "cli/terminal.h"
#include "platform/filesys.h"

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

// Ctrl-C and SIGTERM held back while a process is made, so that the new one
// is forwarded every signal that comes after it exists.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &held, &m_previous);
    }
    ~SignalsHeld() { release(); }
    // Signals come through again.
    void release() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

// The hex log sections of conversions in processes of their own, one file
// each, until they are joined in the order of the inputs.
class SectionFiles {
public:
    explicit SectionFiles(bool wanted) : m_wanted(wanted)
    {
        if (!wanted)
            return;
        std::error_code error;
        const fs::path scratch = fs::temp_directory_path(error);
        std::string pattern = (scratch / "zandor-convert-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()))
            m_dir = pattern;
    }
    ~SectionFiles()
    {
        std::error_code ignored;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ignored);
    }
    SectionFiles(const SectionFiles&) = delete;
    SectionFiles& operator=(const SectionFiles&) = delete;

    // Wanted, and no place for them: the log would lose the sections.
    [[nodiscard]] bool unavailable() const { return m_wanted && m_dir.empty(); }

    void write(std::size_t index, const std::vector<std::string>& lines) const
    {
        if (!m_dir.empty() && !lines.empty())
            platform::replaceFileWithLines(name(index), lines);
    }
    [[nodiscard]] std::vector<std::string> read(std::size_t index) const
    {
        if (m_dir.empty() || !platform::fileExists(name(index)))
            return {};
        return platform::readLines(name(index));
    }

private:
    [[nodiscard]] std::string name(std::size_t index) const { return m_dir + "/" + std::to_string(index); }
    bool m_wanted;
    std::string m_dir;
};

int exitCode(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Several inputs: each in a process of its own, since a conversion owns the
// program's one state; at most jobs of them at a time. A signal goes on to
// every one running, and no new one starts.
int convertAll(const CliOptions& options, const CliPlaces& places, std::vector<std::string>& hexLog)
{
    const SectionFiles sections(!options.hexLog.empty());
    if (sections.unavailable()) {
        std::cerr << "zandor-convert: kein Verzeichnis für die Abschnitte von --hexlog (TMPDIR)\n";
        return 1;
    }
    int worst = 0;
    int running = 0;
    const auto reap = [&] {
        int status = 0;
        const pid_t child = ::wait(&status);
        if (child < 0)
            return;
        {
            const SignalsHeld held;
            StopForwardingTo(child);
        }
        --running;
        worst = std::max(worst, exitCode(status));
    };
    for (std::size_t index = 0; index < options.inputs.size() && !Interrupted(); ++index) {
        while (running >= options.jobs && !Interrupted())
            reap();
        if (Interrupted())
            break;
        std::cout.flush();
        std::cerr.flush();
        SignalsHeld held;
        const pid_t child = ::fork();
        if (child < 0) {
            std::cerr << options.inputs[index] << ": kein Prozess für die Konvertierung\n";
            worst = 1;
            continue;
        }
        if (child == 0) {
            ForgetForwarding();
            held.release();
            std::vector<std::string> section;
            int status = ConvertInput(options, options.inputs[index], places, &section);
            try {
                sections.write(index, section);
            } catch (const std::exception& error) {
                std::cerr << options.hexLog << ": " << error.what() << '\n';
                status = std::max(status, 1);
            }
            std::cout.flush();
            std::cerr.flush();
            ::_exit(status);
        }
        ForwardInterruptionsTo(child);
        ++running;
    }
    while (running > 0)
        reap();
    if (Interrupted())
        return InterruptedStatus();
    try {
        for (std::size_t index = 0; index < options.inputs.size(); ++index)
            for (std::string& line : sections.read(index))
                hexLog.push_back(std::move(line));
    } catch (const std::exception& error) {
        // A log without a section of an input that converted is no log of the run.
        std::cerr << "zandor-convert: " << error.what() << '\n';
        hexLog.clear();
        return 1;
    }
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
    std::vector<std::string> hexLog;
    const int status = options.inputs.size() == 1
                           ? ConvertInput(options, options.inputs.front(), places, &hexLog)
                           : convertAll(options, places, hexLog);
    if (Interrupted())
        return InterruptedStatus();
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
    const CliPlaces places{dataDir(), platform::currentDir()};
    if (line.options.copybook.list)
        return ListLayout(line.options, places);
    return convert(line.options, places);
}
