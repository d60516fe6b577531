// zandor-convert stopped by Ctrl-C says in the window's words that nothing
// was written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Forks the converter onto one large input, polls the directory until a hidden file shows that
// output is being written, then sends SIGINT and checks exit status, standard error and directory.
bool conversionUnderWay(const std::string& dir)
{
    // The child creates .err before it becomes the converter, so counting that hidden file would
    // end the wait too early.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".", 0) == 0 && entry.path().filename() != ".err")
            return true;
    return false;
}

TEST(CliStop, SaysThatNothingWasWritten)
{
    TempDir dir;
    // With -f 1 each byte is a record: 24,000,000 of them keep the run busy while the signal is
    // sent.
    dir.write("A.DAT", std::string(24'000'000, 'a'));
    const std::string err = dir.file(".err");
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(127);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open("/dev/null", O_WRONLY), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::execl(ZANDOR_CONVERT, ZANDOR_CONVERT, "-q", "-f", "1", "--crlf", "no", "-T", "anstoasc", "A.DAT",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!conversionUnderWay(dir.path()) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    // 130 is 128 + SIGINT (2), from an exit of its own; a child killed by the signal gives -1.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 130);
    EXPECT_EQ(dir.read(".err"), "A.DAT: Konvertierung abgebrochen! Nichts geschrieben.\n");
    EXPECT_FALSE(fs::exists(dir.file("Ac.dat")));
}

} // namespace
