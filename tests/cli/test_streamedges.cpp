// zandor-convert between pipes: a reader that has gone (`| head -c1`) stops
// the run as a signal stops it, with 128 + SIGPIPE, and keeps no copy of the
// output in the scratch directory; empty standard input is an empty
// conversion; split files of standard input need a directory to go to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "clirun.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Runs the executable in dir with TMPDIR at scratch, the file named by input
// on standard input, standard output a pipe that is closed after one byte and
// standard error into the file errors.
int runIntoClosedPipe(const std::string& dir, const std::string& scratch, const std::string& input,
                      const std::vector<std::string>& arguments, const std::string& errors)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
        ::setenv("TMPDIR", scratch.c_str(), 1);
        // As a shell starts a command: SIGPIPE as the system sets it.
        ::signal(SIGPIPE, SIG_DFL);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        ::dup2(::open(input.c_str(), O_RDONLY), 0);
        ::dup2(pipeEnds[1], 1);
        ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv{const_cast<char*>(ZANDOR_CONVERT)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(ZANDOR_CONVERT, argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char first = 0;
    [[maybe_unused]] const ssize_t got = ::read(pipeEnds[0], &first, 1);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

TEST(CliClosedPipe, StopsAndKeepsNoCopy)
{
    const std::vector<std::vector<std::string>> cases{
        {"-q", "-T", "anstoasc", "-o", "-", "BIG.DAT"},
        {"-q", "-T", "anstoasc", "-"},
        {"-q", "-T", "anstoasc", "-o", "/dev/stdout", "BIG.DAT"},
    };
    TempDir dir;
    std::string records;
    while (records.size() < 20'000'000)
        records += "abcdefghijklmnopqrstuvwxyz0123456789\r\n";
    dir.write("BIG.DAT", records);
    for (const auto& arguments : cases) {
        const std::string scratch = dir.file("tmp");
        fs::create_directory(scratch);
        EXPECT_EQ(runIntoClosedPipe(dir.path(), scratch, dir.file("BIG.DAT"), arguments, dir.file("errors")),
                  128 + SIGPIPE)
            << arguments.back();
        // As for a program the signal ends: nothing said.
        EXPECT_EQ(fs::file_size(dir.file("errors")), 0u) << arguments[arguments.size() - 2];
        EXPECT_TRUE(fs::is_empty(scratch)) << arguments.back();
        EXPECT_EQ(fs::file_size(dir.file("BIG.DAT")), records.size());
        fs::remove_all(scratch);
    }
}

TEST(CliStandardInput, EmptyIsAnEmptyConversion)
{
    TempDir dir;
    for (const std::vector<std::string>& layout :
         {std::vector<std::string>{"-f", "10", "--crlf", "no"}, {"-v", "lf"}, {"--rdw"}}) {
        std::vector<std::string> arguments{"-q", "-T", "anstoasc"};
        arguments.insert(arguments.end(), layout.begin(), layout.end());
        arguments.push_back("-");
        const CliResult result = RunCli(dir.path(), arguments, "");
        EXPECT_EQ(result.status, 0) << layout.front() << ": " << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(FilesIn(dir.path()).empty());
    }
}

TEST(CliStandardInput, SplitNeedsAnOutputDirectory)
{
    TempDir dir;
    const std::string records = "abc\r\ndef\r\n";
    const CliResult refused = RunCli(dir.path(), {"-q", "-T", "anstoasc", "--split", "1", "-"}, records);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(FilesIn(dir.path()).empty());
    fs::create_directory(dir.file("out"));
    const CliResult placed =
        RunCli(dir.path(), {"-q", "-T", "anstoasc", "--split", "1", "--output-dir", "out", "-"}, records);
    EXPECT_EQ(placed.status, 0) << placed.err;
    EXPECT_EQ(FilesIn(dir.file("out")).size(), 2u);
}

} // namespace
