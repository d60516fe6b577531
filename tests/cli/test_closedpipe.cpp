// zandor-convert writing into a pipe whose reader has gone (`| head -c1`):
// the run stops as a signal stops it, with 128 + SIGPIPE, and keeps no copy
// of the output in the scratch directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Runs the executable in dir with TMPDIR at scratch, the file named by input
// on standard input, and standard output a pipe that is closed after one byte.
int runIntoClosedPipe(const std::string& dir, const std::string& scratch, const std::string& input,
                      const std::vector<std::string>& arguments)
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
        ::dup2(::open("/dev/null", O_WRONLY), 2);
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
    };
    TempDir dir;
    std::string records;
    while (records.size() < 20'000'000)
        records += "abcdefghijklmnopqrstuvwxyz0123456789\r\n";
    dir.write("BIG.DAT", records);
    for (const auto& arguments : cases) {
        const std::string scratch = dir.file("tmp");
        fs::create_directory(scratch);
        EXPECT_EQ(runIntoClosedPipe(dir.path(), scratch, dir.file("BIG.DAT"), arguments), 128 + SIGPIPE)
            << arguments.back();
        EXPECT_TRUE(fs::is_empty(scratch)) << arguments.back();
        EXPECT_EQ(fs::file_size(dir.file("BIG.DAT")), records.size());
        fs::remove_all(scratch);
    }
}

} // namespace
