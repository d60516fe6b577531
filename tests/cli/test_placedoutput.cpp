// zandor-convert on a fixed file large enough for several threads to write
// its records into their places: the output is every record in order, a
// replaced file keeps its mode, a new one gets the umask's, and an output
// that cannot grow fails as a write does, keeping the older file and
// leaving nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t RecordLength = 80;
constexpr std::size_t Records = 150'000;  // 12 MB: more than the threads need to be worth it

std::string inputRecords()
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
    std::string bytes;
    bytes.reserve(Records * RecordLength);
    for (std::size_t r = 0; r < Records; ++r)
        for (std::size_t k = 0; k < RecordLength; ++k)
            bytes += alphabet[(r * 7 + k * 13 + r / 97) % alphabet.size()];
    return bytes;
}

std::string withLineEnds(const std::string& records)
{
    std::string out;
    out.reserve(records.size() / RecordLength * (RecordLength + 2));
    for (std::size_t at = 0; at < records.size(); at += RecordLength)
        out += records.substr(at, RecordLength) + "\r\n";
    return out;
}

struct Finished {
    int status = -1;
    std::string err;
};

// The command in dir, standard error kept; files may grow to sizeLimit bytes
// when it is given, and a write past it fails instead of ending the process.
Finished runConverter(const TempDir& dir, std::optional<rlim_t> sizeLimit)
{
    const std::string errors = dir.file(".err");
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(127);
        if (sizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*sizeLimit, *sizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open("/dev/null", O_WRONLY), 1);
        ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        const std::vector<std::string> arguments{"-q",  "-f", "80", "--crlf", "no", "-T", "anstoasc",
                                                 "--force", "-o", "Out.txt", "A.DAT"};
        std::vector<char*> argv{const_cast<char*>(ZANDOR_CONVERT)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(ZANDOR_CONVERT, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Finished run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = dir.read(".err");
    fs::remove(errors);
    return run;
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct Case {
    const char* what;
    std::optional<std::string> older;  // Out.txt before the run
    mode_t olderMode = 0;
    std::optional<rlim_t> sizeLimit;
};

TEST(CliPlacedOutput, TheOutputIsWholeInItsModeOrTheOlderFileStays)
{
    const std::string input = inputRecords();
    const std::string expected = withLineEnds(input);
    const Case cases[] = {
        {"a new file", std::nullopt, 0, std::nullopt},
        {"an older file replaced", "old", 0640, std::nullopt},
        {"an output that cannot grow", "old", 0604, rlim_t{5'000'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("A.DAT", input);
        if (c.older) {
            dir.write("Out.txt", *c.older);
            ::chmod(dir.file("Out.txt").c_str(), c.olderMode);
        }
        const Finished run = runConverter(dir, c.sizeLimit);
        if (run.status == 126)
            GTEST_SKIP() << "the file size limit could not be set";
        EXPECT_EQ(dir.read("A.DAT"), input);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "Out.txt"}));
        if (c.sizeLimit) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "A.DAT: Schreiben von `Out.txt´ gescheitert: Datei zu groß! Konvertierung abgebrochen.\n");
            EXPECT_EQ(dir.read("Out.txt"), *c.older);
            EXPECT_EQ(modeOf(dir.file("Out.txt")), c.olderMode);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(dir.read("Out.txt") == expected);
        EXPECT_EQ(modeOf(dir.file("Out.txt")), c.older ? c.olderMode : newFileMode());
    }
}

} // namespace
