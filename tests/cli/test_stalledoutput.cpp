// zandor-convert writing to a reader that never reads: a signal still ends
// the run at once, and a run that cannot start its writing thread fails as a
// write does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/clirun.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> Options{"-q", "-f", "1", "--crlf", "no", "-T", "anstoasc"};
const std::string Records(24'000'000, 'a');

// The command with standard output on out, standard error into errors.
pid_t startCli(const std::string& dir, const std::vector<std::string>& arguments, int out, int errors,
               const rlimit* stack = nullptr, int in = -1)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        if (stack && ::setrlimit(RLIMIT_STACK, stack) != 0)
            ::_exit(126);
        ::dup2(in >= 0 ? in : ::open("/dev/null", O_RDONLY), 0);
        ::dup2(out, 1);
        ::dup2(errors, 2);
        std::vector<char*> argv{const_cast<char*>(ZANDOR_CONVERT)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(ZANDOR_CONVERT, argv.data());
        ::_exit(127);
    }
    return child;
}

// The exit status, or -1 when the command is still running at the bound
// (then it is killed): only a hang misses the bound.
int statusWithin(pid_t child, std::chrono::seconds bound)
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::size_t bytesWaiting(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
}

bool isFifo(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Hidden files beside the outputs (the test's own .err aside): unfinished outputs left behind.
std::vector<std::string> unfinishedIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (const std::string name = entry.path().filename().string(); name[0] == '.' && name != ".err")
            names.push_back(name);
    return names;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

struct StallCase {
    const char* what;
    int signal;
    int status;
    std::vector<std::string> inputs;
    std::vector<std::string> fifos;  // named pipes the outputs go into; none: standard output, a pipe
    std::vector<std::string> extra;
};

TEST(CliStalledReader, ASignalEndsTheRunAndNothingIsSaidFinished)
{
    const std::vector<StallCase> cases{
        {"standard output", SIGTERM, 143, {"A.DAT"}, {}, {"-o", "-"}},
        {"standard output, Ctrl-C", SIGINT, 130, {"A.DAT"}, {}, {"-o", "-"}},
        {"a named pipe", SIGTERM, 143, {"A.DAT"}, {"out.fifo"}, {"-o", "out.fifo"}},
        {"two jobs into named pipes", SIGTERM, 143, {"A.DAT", "B.DAT"}, {"Ac.dat", "Bc.dat"}, {"-j", "2"}},
    };
    for (const StallCase& c : cases) {
        TempDir dir;
        for (const std::string& input : c.inputs)
            dir.write(input, Records);
        // The output the run would make by name is there already and stays as it was.
        if (c.fifos.empty())
            dir.write("Ac.dat", "old");
        std::vector<Descriptor> readers;
        int pipeEnds[2] = {-1, -1};
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        Descriptor pipeIn(pipeEnds[0]);
        Descriptor pipeOut(pipeEnds[1]);
        if (!c.fifos.empty())
            pipeOut = Descriptor(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        for (const std::string& fifo : c.fifos) {
            ASSERT_EQ(::mkfifo(dir.file(fifo).c_str(), 0644), 0);
            // Open for reading and never read.
            readers.emplace_back(::open(dir.file(fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        }
        if (c.fifos.empty())
            readers.emplace_back(std::move(pipeIn));
        Descriptor errors(::open(dir.file(".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        std::vector<std::string> arguments = Options;
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        const pid_t command = startCli(dir.path(), arguments, pipeOut.get(), errors.get());
        pipeOut = Descriptor();
        // Every reader has bytes it does not take: the writes are held.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto allHeld = [&] {
            for (const Descriptor& reader : readers)
                if (bytesWaiting(reader.get()) == 0)
                    return false;
            return true;
        };
        while (!allHeld() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(allHeld()) << c.what << ": the conversion never wrote";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(command, c.signal);
        EXPECT_EQ(statusWithin(command, std::chrono::seconds(10)), c.status) << c.what;
        const std::string said = dir.read(".err");
        EXPECT_EQ(said.find("FERTIG"), std::string::npos) << c.what << ": " << said;
        // A write the stop cut short is said as a stop, not as a failure of the output.
        EXPECT_NE(said.find("Konvertierung abgebrochen! Nichts geschrieben."), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find("gescheitert"), std::string::npos) << c.what << ": " << said;
        for (const std::string& input : c.inputs)
            EXPECT_EQ(dir.read(input), Records) << c.what;
        if (c.fifos.empty()) {
            EXPECT_EQ(dir.read("Ac.dat"), "old") << c.what;
        }
        for (const std::string& fifo : c.fifos)
            EXPECT_TRUE(isFifo(dir.file(fifo))) << c.what << ": " << fifo;
        EXPECT_EQ(unfinishedIn(dir.path()), std::vector<std::string>{}) << c.what;
    }
}

// Standard input from a writer that sent a few bytes and then nothing more.
TEST(CliStalledWriter, ASignalEndsTheWaitForInput)
{
    TempDir dir;
    dir.write("OUT.txt", "old");
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const Descriptor in(ends[0]);
    const Descriptor writer(ends[1]);
    ASSERT_EQ(::write(writer.get(), "abcdefgh\r\n", 10), 10);
    const Descriptor errors(::open(dir.file(".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    const Descriptor out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    const pid_t command = startCli(dir.path(), {"-q", "-T", "anstoasc", "--force", "-o", "OUT.txt", "-"}, out.get(),
                                   errors.get(), nullptr, in.get());
    // The bytes taken show the command reading, its signal handlers in place.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytesWaiting(in.get()) > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(bytesWaiting(in.get()), 0u) << "the conversion never read";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(command, SIGTERM);
    EXPECT_EQ(statusWithin(command, std::chrono::seconds(10)), 143);
    EXPECT_EQ(dir.read(".err"), "-: Konvertierung abgebrochen! Nichts geschrieben.\n");
    EXPECT_EQ(dir.read("OUT.txt"), "old");
    EXPECT_EQ(unfinishedIn(dir.path()), std::vector<std::string>{});
}

// A stack limit larger than the address space leaves no room for a thread's
// stack: the output's writing thread cannot start.
TEST(CliWritingThread, NoThreadIsAWriteFailureAndTheOldOutputStays)
{
    TempDir dir;
    dir.write("A.DAT", Records);
    dir.write("Out.txt", "old");
    const rlimit huge{rlim_t{1} << 50, rlim_t{1} << 50};
    Descriptor errors(::open(dir.file(".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    Descriptor out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    std::vector<std::string> arguments = Options;
    arguments.insert(arguments.end(), {"--force", "-o", "Out.txt", "A.DAT"});
    const pid_t command = startCli(dir.path(), arguments, out.get(), errors.get(), &huge);
    const int status = statusWithin(command, std::chrono::seconds(60));
    if (status == 126)
        GTEST_SKIP() << "the stack limit could not be raised";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(dir.read(".err"), "A.DAT: Schreiben von `Out.txt´ gescheitert: Kein Thread zum Schreiben zu starten "
                                "(Die Ressource ist zur Zeit nicht verfügbar)! Konvertierung abgebrochen.\n");
    EXPECT_EQ(dir.read("Out.txt"), "old");
    EXPECT_EQ(FilesIn(dir.path()).size(), 2u);
    EXPECT_EQ(unfinishedIn(dir.path()), std::vector<std::string>{});
}

} // namespace
