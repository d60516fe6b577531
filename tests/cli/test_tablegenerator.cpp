// make_code_tables replacing what it made before: a run that ends half-way
// leaves the old file whole, a complete run leaves only the new one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

enum class OverLimit { Killed, Refused };

// The generator's exit status, or 1000 and the signal that ended it. A file
// size limit (bytes) above 0 ends the write that grows a file past it: the
// system kills the process, or refuses the write when the signal is ignored.
int runGenerator(const std::vector<std::string>& arguments, rlim_t sizeLimit, OverLimit over = OverLimit::Killed)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{sizeLimit, sizeLimit};
        if (sizeLimit > 0 && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(126);
        if (over == OverLimit::Refused)
            ::signal(SIGXFSZ, SIG_IGN);
        std::vector<char*> argv{const_cast<char*>(MAKE_CODE_TABLES)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            ::_exit(126);
        ::execv(MAKE_CODE_TABLES, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct GeneratorCase {
    const char* what;
    std::vector<std::string> arguments;  // DIR stands for the directory
    std::string written;                 // the first file the run writes
    std::size_t newSize;                 // its size when complete, at least
};

TEST(TableGenerator, AnInterruptedRunLeavesTheOldFileWhole)
{
    const std::vector<GeneratorCase> cases{
        {"the built-in pages' source", {"--source", "DIR/codepagetables.cpp"}, "codepagetables.cpp", 20'000},
        {"the table files", {"--host", "IBM037", "--out", "DIR"}, "ebctoans.con", 256},
    };
    for (const GeneratorCase& c : cases) {
        TempDir dir;
        std::vector<std::string> arguments = c.arguments;
        for (std::string& argument : arguments)
            if (argument.rfind("DIR", 0) == 0)
                argument = dir.path() + argument.substr(3);
        const std::string old(200, 'o');
        dir.write(c.written, old);
        // The new file may not grow past 100 bytes.
        EXPECT_EQ(runGenerator(arguments, 100, OverLimit::Refused), 1) << c.what;
        EXPECT_EQ(dir.read(c.written), old) << c.what;
        EXPECT_EQ(runGenerator(arguments, 0), 0) << c.what;
        const std::string made = dir.read(c.written);
        EXPECT_GE(made.size(), c.newSize) << c.what;
        for (const std::string& name : namesIn(dir.path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << c.what << ": left " << name;
        EXPECT_EQ(runGenerator(arguments, 100, OverLimit::Killed), 1000 + SIGXFSZ) << c.what;
        EXPECT_EQ(dir.read(c.written), made) << c.what;
    }
}

} // namespace
