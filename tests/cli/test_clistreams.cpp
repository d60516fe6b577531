// zandor-convert on standard input and output: read and written as the
// records come, the same bytes as a run by name, an empty input an empty
// conversion, a closed pipe a stop that leaves nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clirun.h"
#include "support/tempdir.h"

namespace {

// Big-endian, with the four bytes of the word counted in the length: a record of two bytes gets 00
// 06 00 00, an empty one 00 04 00 00.
std::string rdw(const std::string& record)
{
    const std::size_t length = record.size() + 4;
    return std::string{static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\0', '\0'} + record;
}

// The bytes are given once to standard input and once as a file. The options leave out input and
// output, which the helper adds for each way.
struct StreamCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> options;
};

// The same run on standard input and by name gives the same bytes and status.
void expectStreamedAsByName(const StreamCase& c)
{
    TempDir dir;
    dir.write("IN.DAT", c.bytes);
    std::vector<std::string> streamed = c.options;
    // With "-" as input the output goes to standard output by itself; the run by name needs "-o -"
    // for the same.
    streamed.push_back("-");
    std::vector<std::string> named = c.options;
    named.insert(named.end(), {"-o", "-", "IN.DAT"});
    const CliResult fromStream = RunCli(dir.path(), streamed, c.bytes);
    const CliResult byName = RunCli(dir.path(), named);
    // Status and output have to agree with the other run, not with a fixed text. A case may thus
    // be one that both ways refuse, and the messages are only shown.
    EXPECT_EQ(fromStream.status, byName.status) << c.what << ": " << fromStream.err << " / " << byName.err;
    EXPECT_EQ(fromStream.out, byName.out) << c.what;
    // Only IN.DAT may be there, so neither run has left an output or a copy in the directory.
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u) << c.what;
}

// The cases hold no expected output. They cover forms where a stream could differ from a file: a
// range that ends after the last record, a last line without an end, and forms that need a copy
// first. Starting at 9999998, the four lines reach 10000001, past the seven digits of the usual
// number.
TEST(CliStreams, StandardInputGivesWhatTheFileByNameGives)
{
    const std::string ebcdic = "\xC1\xC2\xC3\xC4\xC5\xC6\x00\xC8\xC9";
    const std::string lines = "ab\r\ncd\r\nef\r\ngh\r\n";
    const std::vector<StreamCase> cases{
        {"fixed EBCDIC with a table", ebcdic, {"-t", "ebcdic", "-f", "3", "-T", "ebctoans"}},
        {"lines numbered", lines, {"--number=5"}},
        {"prefix", lines, {"--prefix", "P"}},
        {"suffix", lines, {"--suffix", "S"}},
        {"part", lines, {"--part", "2-3", "--number"}},
        {"part beyond the records", lines, {"--part", "2-9", "--number"}},
        {"kept bytes", ebcdic, {"-t", "ebcdic", "-f", "3", "-T", "ebctoans", "--keep", "2"}},
        {"short last record", lines + "xyz", {"--number"}},
        {"records after descriptor words", rdw("\xC1\xC2") + rdw("") + rdw("\xC3"),
         {"-t", "ebcdic", "--rdw", "-T", "ebctoans", "--number"}},
        {"a descriptor word cut short", rdw("\xC1\xC2") + "\x00\x09\x00\x00\xC1", {"--rdw", "--number"}},
        {"delimited records (a copy first)", "a;bbb;cc;", {"-v", ";", "--number"}},
        {"cross-section (a copy first)", lines, {"--cross", "2"}},
        {"running numbers beyond 7 digits", lines, {"--number=9999998"}},
    };
    for (const StreamCase& c : cases)
        expectStreamedAsByName(c);
}

// Random fixed files and option sets: the stream gives what the file gives.
TEST(CliStreams, RandomFixedFilesStreamAsByName)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 15; ++round) {
        // Up to 29 bytes in records of 1 to 5, so empty input and short last records are among
        // them. The bytes take any value, line ends and zeros included.
        StreamCase c{"random", std::string(random() % 30, ' '), {"-q", "-f", std::to_string(1 + random() % 5)}};
        for (char& b : c.bytes)
            b = static_cast<char>(random() % 256);
        if (random() % 2 == 0)
            c.options.insert(c.options.end(), {"--crlf", "no"});
        if (random() % 2 == 0)
            c.options.insert(c.options.end(), {"-T", "anstoasc"});
        if (random() % 2 == 0)
            c.options.insert(c.options.end(), {"--suffix", "|"});
        if (random() % 2 == 0)
            c.options.push_back("--number");
        if (random() % 3 == 0)
            c.options.insert(c.options.end(), {"--part", "1-" + std::to_string(1 + random() % 6)});
        // The comparison is made in a helper that does not know the seed, so the trace adds it to
        // each failure reported there.
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectStreamedAsByName(c);
        // The helper's EXPECTs do not stop the test; this ends it at the first failing round.
        if (HasFailure())
            return;
    }
}

TEST(CliStreams, EmptyStandardInputIsAnEmptyConversion)
{
    // One set for each way of finding records: lines, fixed length, descriptor words, a delimiter,
    // and fixed EBCDIC with a table. No input at all must give status 0 without output or message
    // in each of them.
    const std::vector<std::vector<std::string>> optionSets{
        {"--number", "-"}, {"-f", "10", "--number", "-"}, {"--rdw", "--number", "-"},
        {"-v", "lf", "--number", "-"}, {"-t", "ebcdic", "-f", "80", "-T", "ebctoans", "-"}};
    for (const auto& options : optionSets) {
        TempDir dir;
        const CliResult result = RunCli(dir.path(), options);
        EXPECT_EQ(result.status, 0) << options[0] << ": " << result.err;
        EXPECT_EQ(result.out, "") << options[0];
        EXPECT_EQ(result.err, "") << options[0];
    }
}

// Standard input has no name or place from which the split files could get theirs, so the run is
// refused as a usage error before it writes.
TEST(CliStreams, SplitOfStandardInputNeedsADirectory)
{
    TempDir dir;
    const CliResult result = RunCli(dir.path(), {"--split", "2", "-"}, "ab\r\ncd\r\nef\r\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--split mit Standardeingabe (-) braucht --output-dir"), std::string::npos)
        << result.err;
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

// The program with standard input and output on pipes of the test's, and
// TMPDIR its own.
struct PipedRun {
    pid_t child = -1;
    int in = -1;   // the test writes here
    int out = -1;  // and reads here
};

// Starts the program and returns at once, without waiting for it. The fork comes before the tests
// start their feeding thread, so the child is copied from a process without one.
PipedRun startPiped(const std::string& dir, const std::vector<std::string>& arguments)
{
    int toChild[2];
    int fromChild[2];
    EXPECT_EQ(::pipe(toChild), 0);
    EXPECT_EQ(::pipe(fromChild), 0);
    PipedRun run;
    run.child = ::fork();
    // The child sets SIGPIPE back to its default, because an ignored signal stays ignored through
    // execv and the write to a closed pipe would then not end the program.
    if (run.child == 0) {
        ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
        ::setenv("TMPDIR", dir.c_str(), 1);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        const int err = ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        // Descriptors 0 and 1 now stand for the pipes. Left open, the child's own copy of the
        // input's write end would keep it from ever seeing the end of input, and its copy of the
        // output's read end would keep SIGPIPE from coming.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            ::close(fd);
        std::vector<char*> argv{const_cast<char*>(ZANDOR_CONVERT)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execv finds the end of the arguments by this null pointer. The pointers lead into the
        // caller's strings, which live until the program is replaced.
        argv.push_back(nullptr);
        ::execv(ZANDOR_CONVERT, argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The parent has closed the two ends that belong to the child. With no reader left in this
    // process, a write to a child that has ended fails instead of blocking.
    run.in = toChild[1];
    run.out = fromChild[0];
    return run;
}

// Counts as a shell does: the exit status, or 128 plus the signal. A run killed by SIGPIPE, which
// is 13, gives 141.
int waitFor(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A pipe may take only part of the bytes, so the rest is sent again from done. An error ends it
// silently, which is how the feed stops once the child has gone. SIGPIPE has to be ignored in the
// test, or that write would kill it.
void writeAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Each line has 80 bytes: "record ", one digit, 70 times x and CR LF. The remainder keeps the
// number at one digit and with it the length the same.
std::string lines(std::size_t count)
{
    std::string bytes;
    for (std::size_t k = 0; k < count; ++k)
        bytes += "record " + std::to_string(k % 10) + std::string(70, 'x') + "\r\n";
    return bytes;
}

// A reader that goes (`| head -c1`): the run stops with 128 + SIGPIPE and
// leaves nothing in TMPDIR, streamed or copied first.
TEST(CliStreams, ClosedPipeStopsTheRunAndLeavesNothing)
{
    ::signal(SIGPIPE, SIG_IGN);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-q", "--number", "-"}, std::vector<std::string>{"-q", "-v", "lf", "--number", "-"}}) {
        TempDir tmp;
        PipedRun run = startPiped(tmp.path(), options);
        // Eight million bytes do not fit into a pipe. Written from this thread, they could block
        // while the program waits for its own output to be read, and neither would go on.
        std::thread feed([&run] {
            writeAll(run.in, lines(100000));
            ::close(run.in);
        });
        char first = 0;
        EXPECT_EQ(::read(run.out, &first, 1), 1) << options[1];
        ::close(run.out);
        // Comes after closing the output: only then does the program stop, and the feed's write
        // fails and lets the thread end.
        feed.join();
        EXPECT_EQ(waitFor(run.child), 128 + SIGPIPE) << options[1];
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << options[1];
    }
}

// The first lines come while standard input is still open: nothing waits for its end.
TEST(CliStreams, FirstLinesComeBeforeTheInputEnds)
{
    ::signal(SIGPIPE, SIG_IGN);
    TempDir tmp;
    PipedRun run = startPiped(tmp.path(), {"-q", "--number", "-"});
    const std::string records = lines(60000);  // over 4 MiB, then the input stays open
    std::thread feed([&] { writeAll(run.in, records); });
    pollfd ready{run.out, POLLIN, 0};
    // At most 20 seconds, so a program that waits for the end of its input fails the test with 0
    // instead of hanging it.
    const int seen = ::poll(&ready, 1, 20000);
    EXPECT_EQ(seen, 1);
    // One byte more than is read, all zero, so the text is terminated.
    char bytes[9] = {};
    EXPECT_EQ(::read(run.out, bytes, 8), 8);
    EXPECT_EQ(std::string(bytes), "record 0");
    // The reader goes: the run stops, and with it the feed.
    ::close(run.out);
    // The input is closed only after this. Closing it before the first lines were read would let a
    // program pass that waits for its end.
    feed.join();
    ::close(run.in);
    waitFor(run.child);
}

} // namespace

namespace {

// With a directory for them, the split files of standard input are written there.
TEST(CliStreams, SplitOfStandardInputGoesIntoTheDirectoryGiven)
{
    TempDir dir;
    TempDir out;
    const CliResult result = RunCli(dir.path(), {"--split", "2", "--output-dir", out.path(), "-"}, "ab\r\ncd\r\nef\r\n");
    ASSERT_EQ(result.status, 0) << result.err;
    std::string joined;
    // The files are joined in the order FilesIn gives them, and the comparison needs that to be
    // the order of the records.
    for (const auto& [name, bytes] : FilesIn(out.path()))
        joined += bytes;
    EXPECT_EQ(joined, "ab\r\ncd\r\nef\r\n");
    EXPECT_EQ(FilesIn(out.path()).size(), 2u);
}

} // namespace
