// zandor-convert while it runs: a signal stops every conversion of the
// command and keeps nothing unfinished, free space is that of the output's
// file system, and the progress line on a terminal counts every record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "clirun.h"
#include "platform/filesys.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The executable started in dir, standard input empty, its output into files of dir.
pid_t startCli(const std::string& dir, const std::vector<std::string>& arguments, int errorOut = -1)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open("/dev/null", O_WRONLY), 1);
        ::dup2(errorOut >= 0 ? errorOut : ::open("/dev/null", O_WRONLY), 2);
        std::vector<char*> argv{const_cast<char*>(ConvertProgram())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(ConvertProgram(), argv.data());
        ::_exit(127);
    }
    return child;
}

int exitStatus(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Hidden files beside the outputs: the conversions under way.
std::size_t filesUnderWay(const std::string& dir)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".", 0) == 0)
            ++count;
    return count;
}

// One byte a record: many records, quickly made.
const std::string Options[] = {"-q", "-f", "1", "--crlf", "no", "-T", "anstoasc"};

struct SignalCase {
    int signal;
    int status;
    std::vector<std::string> inputs;
    std::vector<std::string> extra;
};

// The signal goes to the command alone, as kill or a service manager sends it.
TEST(CliSignals, EveryConversionStopsAndNothingUnfinishedStays)
{
    const std::vector<SignalCase> cases{
        {SIGTERM, 143, {"A.DAT", "B.DAT"}, {"-j", "2"}},
        {SIGINT, 130, {"A.DAT", "B.DAT", "C.DAT"}, {"-j", "2"}},
        {SIGTERM, 143, {"A.DAT"}, {}},
    };
    const std::string bytes(24'000'000, 'a');
    for (const SignalCase& c : cases) {
        TempDir dir;
        for (const std::string& input : c.inputs)
            dir.write(input, bytes);
        std::vector<std::string> arguments(std::begin(Options), std::end(Options));
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        const pid_t command = startCli(dir.path(), arguments);
        // Sent once every conversion that may run at once is writing.
        const std::size_t running = std::min<std::size_t>(c.inputs.size(), 2);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (filesUnderWay(dir.path()) < running && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_EQ(filesUnderWay(dir.path()), running) << "the conversions never started";
        ::kill(command, c.signal);
        EXPECT_EQ(exitStatus(command), c.status) << strsignal(c.signal);
        // Nothing but the inputs, as they were.
        auto left = FilesIn(dir.path());
        EXPECT_EQ(left.size(), c.inputs.size()) << strsignal(c.signal);
        for (const std::string& input : c.inputs)
            EXPECT_EQ(left[input].size(), bytes.size());
        EXPECT_EQ(filesUnderWay(dir.path()), 0u);
    }
}

// A small file system of its own, as root, unmounted at the end.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const char* size) : m_path(path)
    {
        fs::create_directories(path);
        m_mounted = ::mount("zandor-test", path.c_str(), "tmpfs", 0, size) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    [[nodiscard]] bool mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

TEST(CliFreeSpace, MeasuredWhereTheOutputGoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root mounts a small file system to fill";
    TempDir dir;
    const SmallFileSystem full(dir.file("full"), "size=1m");
    if (!full.mounted())
        GTEST_SKIP() << "no file system could be mounted";
    // Nearly all of the small file system: what it has left is less than the output.
    std::string records;
    while (records.size() < 900'000)
        records += "abcdefgh\r\n";
    dir.write("full/IN.DAT", records);
    dir.write("IN.DAT", records);
    const CliResult elsewhere = RunCli(dir.path(), {"-q", "--number", "-o", "OUT.txt", "full/IN.DAT"});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_TRUE(platform::fileExists(dir.file("OUT.txt")));
    const CliResult onto = RunCli(dir.path(), {"-q", "--number", "-o", "full/OUT.txt", "IN.DAT"});
    EXPECT_EQ(onto.status, 1);
    EXPECT_EQ(onto.err, "IN.DAT: Nicht genügend Plattenplatz!!\n");
    EXPECT_EQ(FilesIn(dir.file("full")).size(), 1u);
    EXPECT_EQ(filesUnderWay(dir.file("full")), 0u);
}

// Standard error on a terminal: what the progress line said, as it was drawn.
std::string progressOnTerminal(const std::string& dir, const std::vector<std::string>& arguments, int& status)
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    const pid_t command = startCli(dir, arguments, slave);
    ::close(slave);
    std::string shown;
    char buffer[4096];
    ssize_t n = 0;
    // The terminal ends (EIO) when the command has closed it.
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    status = exitStatus(command);
    return shown;
}

// A reader that takes everything from a named pipe and keeps nothing.
pid_t drain(const std::string& fifo)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(fifo.c_str(), O_RDONLY);
        char buffer[65536];
        while (::read(in, buffer, sizeof buffer) > 0) {
        }
        ::_exit(0);
    }
    return child;
}

TEST(CliProgress, TheLineCountsEveryRecord)
{
    TempDir dir;
    // Long enough to be drawn after record 10,000,000.
    dir.write("BIG.DAT", std::string(64'000'000, 'a'));
    ASSERT_EQ(::mkfifo(dir.file("out").c_str(), 0644), 0);
    const pid_t reader = drain(dir.file("out"));
    int status = -1;
    const std::string shown =
        progressOnTerminal(dir.path(), {"-f", "1", "--crlf", "no", "-T", "anstoasc", "-o", "out", "BIG.DAT"}, status);
    ::kill(reader, SIGTERM);
    ::waitpid(reader, nullptr, 0);
    if (shown.empty() && status == -1)
        GTEST_SKIP() << "no terminal to be had";
    ASSERT_EQ(status, 0) << shown;
    const std::regex count("BIG\\.DAT: ([0-9]+) Sätze");
    std::vector<long long> counts;
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), count); it != std::sregex_iterator(); ++it)
        counts.push_back(std::stoll((*it)[1]));
    ASSERT_GE(counts.size(), 2u) << shown;
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << shown;
    EXPECT_GT(counts.back(), 9'999'999) << shown;
    EXPECT_LE(counts.back(), 64'000'000) << shown;
}

} // namespace
