// zandor-convert: the conversion from a terminal and from scripts.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cliargs.h"
#include "cli/convertinput.h"
#include "cli/layoutconvert.h"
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

// Several inputs: each in a process of its own, since a conversion owns the
// program's one state; at most jobs of them at a time.
int convertAll(const CliOptions& options, const CliPlaces& places)
{
    int worst = 0;
    int running = 0;
    const auto reap = [&] {
        int status = 0;
        if (::wait(&status) < 0)
            return;
        --running;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        worst = std::max(worst, code);
    };
    for (const std::string& input : options.inputs) {
        while (running >= options.jobs)
            reap();
        std::cout.flush();
        std::cerr.flush();
        const pid_t child = ::fork();
        if (child < 0) {
            std::cerr << input << ": kein Prozess für die Konvertierung\n";
            worst = 1;
            continue;
        }
        if (child == 0) {
            const int status = ConvertInput(options, input, places);
            std::cout.flush();
            std::cerr.flush();
            ::_exit(status);
        }
        ++running;
    }
    while (running > 0)
        reap();
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = ParseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "zandor-convert: " << error->text << " (Hilfe: zandor-convert --help)\n";
        return UsageStatus;
    }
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
    if (line.options.inputs.size() == 1)
        return ConvertInput(line.options, line.options.inputs.front(), places);
    return convertAll(line.options, places);
}
