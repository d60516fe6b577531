// zandor-convert and the files it was not asked to write: logs and reports
// never replace an input, two inputs never write one file, devices and named
// pipes are written into, a replaced file keeps its mode, group and links,
// and reports go where the output goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../dbase/dbfbuilder.h"
#include "clirun.h"
#include "platform/filesys.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The tests run the executable through RunCli in a temporary directory and judge it by what is
// left: exit status, messages, names and bytes of the files. In the cases here status 2 goes with
// a command line refused before anything is written, status 1 with a run that stops at a file, a
// name or a number. Environment and Umask change the test process itself, which the executable
// inherits, so such a guard must be alive when RunCli is called. PipeReader and ReadOnlyDir set up
// surroundings with an order of their own: the reader starts before the run, and the directory is
// sealed after its files are written.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct stat statOf(const std::string& path)
{
    // lstat describes a link itself and not its target, which the symbolic link test depends on.
    // The zeroed structure makes a failed call show no file type, so S_ISFIFO, S_ISCHR and S_ISLNK
    // are then false.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// Every name in the directory, hidden ones too (a temporary file left behind).
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    // With position 0 rfind can match only at the start, so this is a prefix test. Names beginning
    // with .cli- are left out; another hidden name stays in the list and makes an exact comparison
    // fail.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".cli-", 0) != 0)
            names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, and the tests compare whole vectors. Expected lists
    // must be in byte order: capitals before small letters, and X.std before Xc.dat because the
    // dot sorts before c.
    std::sort(names.begin(), names.end());
    return names;
}

// An environment variable for one block; the executable inherits it.
class Environment {
public:
    Environment(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned. An empty optional means the variable was not set, which the destructor
        // restores with unsetenv; a variable set to an empty value is put back as such.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~Environment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// A control byte in every record, so that the hex log has lines.
const std::string Records = "a\x01" "b\r\ncd\x02\r\n";

TEST(CliHexLog, NeverAnInputOrAnOutput)
{
    TempDir dir;
    dir.write("a.txt", Records);
    // The log meets in turn the input, the named output in another spelling, the default output
    // (ac.dat for a.txt) and, with --force, the input again. The second case fails if paths are
    // compared as plain text, the fourth if --force lifts the check.
    const std::vector<std::vector<std::string>> cases{
        {"--hexlog", "a.txt", "-o", "out.txt", "a.txt"},
        {"--hexlog", "./out.txt", "-o", "out.txt", "a.txt"},
        {"--hexlog", "ac.dat", "a.txt"},
        {"--force", "--hexlog", "a.txt", "-T", "anstoasc", "a.txt"},
    };
    for (const auto& arguments : cases) {
        const CliResult result = RunCli(dir.path(), arguments);
        EXPECT_EQ(result.status, 2) << arguments[1] << ": " << result.err;
        EXPECT_TRUE(contains(result.err, "--hexlog")) << result.err;
        // The input as the only name left shows that neither a log nor an output was begun.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.txt"}) << arguments[1];
        EXPECT_EQ(dir.read("a.txt"), Records);
    }
}

TEST(CliHexLog, AnExistingLogIsKeptWithoutForce)
{
    TempDir dir;
    dir.write("a.txt", Records);
    dir.write("L.log", "old");
    const CliResult kept = RunCli(dir.path(), {"--hexlog", "L.log", "a.txt"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "zandor-convert: `L.log´: Datei existent! Nicht überschrieben (--force ersetzt sie).\n");
    EXPECT_EQ(dir.read("L.log"), "old");
    // The refused log stops the conversion too: no output appears without the log that was asked
    // for.
    EXPECT_FALSE(platform::fileExists(dir.file("ac.dat")));
    const CliResult forced = RunCli(dir.path(), {"--force", "--hexlog", "L.log", "a.txt"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(contains(dir.read("L.log"), "a.txt\r\n"));
}

// With several inputs the log holds each input's section, in their order, as
// each one alone writes it.
TEST(CliHexLog, OneSectionPerInput)
{
    TempDir alone;
    TempDir together;
    std::string expected;
    const std::vector<std::string> inputs{"a.txt", "b.txt", "c.txt"};
    // The inputs begin with one, two and three x, so the first control byte is at offset 2, 3 and
    // 4. Together with the names this keeps the sections apart, and a swapped order shows.
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::string bytes = std::string(k + 1, 'x') + Records;
        alone.write(inputs[k], bytes);
        together.write(inputs[k], bytes);
        ASSERT_EQ(RunCli(alone.path(), {"-q", "--hexlog", inputs[k] + ".log", inputs[k]}).status, 0);
        // The expected log is built from separate runs, joined in input order, so the test does
        // not depend on the layout of a log line.
        expected += alone.read(inputs[k] + ".log");
    }
    // One job and three must give the same bytes, whichever input is finished first. The second
    // pass finds the log and outputs of the first, hence --force.
    for (const char* jobs : {"1", "3"}) {
        const CliResult result =
            RunCli(together.path(), {"-q", "--force", "-j", jobs, "--hexlog", "ALL.log", "a.txt", "b.txt", "c.txt"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(together.read("ALL.log"), expected) << "-j " << jobs;
    }
}

// The sections of inputs converted at once are kept in memory: no $TMPDIR is needed for them.
TEST(CliHexLog, SectionsNeedNoTemporaryDirectory)
{
    TempDir withTmp;
    TempDir without;
    for (const TempDir* dir : {&withTmp, &without}) {
        dir->write("a.txt", Records);
        dir->write("b.txt", Records);
    }
    ASSERT_EQ(RunCli(withTmp.path(), {"-q", "-j", "2", "--hexlog", "ALL.log", "a.txt", "b.txt"}).status, 0);
    // The path is never created, so a temporary file placed there could not be opened. The guard
    // comes after the reference run, which keeps the inherited TMPDIR, and lasts to the end of the
    // test.
    const Environment tmp("TMPDIR", without.file("none"));
    const CliResult result = RunCli(without.path(), {"-q", "-j", "2", "--hexlog", "ALL.log", "a.txt", "b.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(without.read("ALL.log"), withTmp.read("ALL.log"));
}

struct CollisionCase {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> named;  // the inputs the message names
};

// Found from the names alone, before any input is converted.
TEST(CliCollisions, TwoInputsOneFileRefusedBeforeAnythingRuns)
{
    TempDir dir;
    for (const char* name : {"x.txt", "x.dat", "xc.dat", "ABCDEFG.txt", "AXCDEFG.txt"})
        dir.write(name, "ab\r\ncd\r\n");
    fs::create_directories(dir.file("d1"));
    fs::create_directories(dir.file("d2"));
    fs::create_directories(dir.file("out"));
    dir.write("d1/k.txt", "ab\r\n");
    dir.write("d2/k.txt", "ab\r\n");
    // ABCDEFG.txt and AXCDEFG.txt collide only when split; the run after the loop converts the
    // same pair unsplit. x.txt would write xc.dat, which is itself an input in the fourth case,
    // and --force does not permit that. The pair x.txt and ./x.txt is one file in two spellings.
    const std::vector<CollisionCase> cases{
        {"same output", {"-j", "2", "--number", "x.txt", "x.dat"}, {"x.txt", "x.dat"}},
        {"same split files", {"--split", "1", "x.txt", "x.dat"}, {"x.txt", "x.dat"}},
        {"split names only", {"--split", "1", "ABCDEFG.txt", "AXCDEFG.txt"}, {"ABCDEFG.txt", "AXCDEFG.txt"}},
        {"output is another input", {"--force", "--number", "x.txt", "xc.dat"}, {"x.txt", "xc.dat"}},
        {"one directory for two", {"--output-dir", "out", "--number", "d1/k.txt", "d2/k.txt"}, {"d1/k.txt", "d2/k.txt"}},
        {"one input twice", {"--number", "x.txt", "./x.txt"}, {"x.txt", "./x.txt"}},
        {"same report", {"-v", "lf", "--fields", ";", "x.txt", "x.dat"}, {"x.txt", "x.dat"}},
    };
    // The snapshot holds contents as well as names, so an input rewritten in place is noticed, not
    // just a new file.
    const auto before = FilesIn(dir.path());
    for (const CollisionCase& c : cases) {
        const CliResult result = RunCli(dir.path(), c.arguments);
        EXPECT_EQ(result.status, 2) << c.what << ": " << result.err;
        for (const std::string& input : c.named)
            EXPECT_TRUE(contains(result.err, input)) << c.what << ": " << result.err;
        EXPECT_EQ(FilesIn(dir.path()), before) << c.what;
        EXPECT_TRUE(fs::is_empty(dir.file("out"))) << c.what;
    }
    // Unsplit, their names differ.
    const CliResult apart = RunCli(dir.path(), {"-j", "2", "--number", "ABCDEFG.txt", "AXCDEFG.txt"});
    // This run does write its outputs, so it has to come after the loop that compares with the
    // snapshot.
    EXPECT_EQ(apart.status, 0) << apart.err;
}

TEST(CliReports, AnInputNamedLikeItsReportIsNeverReplaced)
{
    TempDir dir;
    const std::string bytes = "a;b\r\ncc;d\r\n";
    dir.write("X.std", bytes);
    // The report of X.std would be called X.std as well. --force permits replacing older results,
    // but not the input being read, so both passes must end alike.
    for (const bool force : {false, true}) {
        std::vector<std::string> arguments{"-v", "lf", "--fields", ";", "X.std"};
        if (force)
            arguments.insert(arguments.begin(), "--force");
        const CliResult result = RunCli(dir.path(), arguments);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(dir.read("X.std"), bytes);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"X.std"});
    }
}

TEST(CliReports, AnExistingReportIsKeptWithoutForce)
{
    TempDir dir;
    dir.write("X.txt", "a;b\r\ncc;d\r\n");
    dir.write("X.std", "old");
    const CliResult kept = RunCli(dir.path(), {"-v", "lf", "--fields", ";", "X.txt"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "X.txt: `X.std´: Datei existent! Nicht überschrieben (--force ersetzt sie).\n");
    EXPECT_EQ(dir.read("X.std"), "old");
    // The report's name is refused before an output is left behind, so a failed run does not give
    // half of its results.
    EXPECT_FALSE(platform::fileExists(dir.file("Xc.dat")));
    const CliResult forced = RunCli(dir.path(), {"--force", "-v", "lf", "--fields", ";", "X.txt"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(dir.read("X.std"), "old");
    // The columns are as wide as their longest value, 2 and 1, and each is followed by a blank: a
    // becomes two characters plus the blank, b one plus the blank.
    EXPECT_EQ(dir.read("Xc.dat"), "a  b \r\ncc d \r\n");
}

// A reader at the other end of a named pipe, in a process of its own: what it read.
class PipeReader {
public:
    // Create the reader before RunCli: opening a pipe for writing normally waits until someone
    // opens it for reading. The wait on the reading side happens in the child, so the constructor
    // returns at once.
    explicit PipeReader(const std::string& fifo) : m_fifo(fifo), m_copy(fifo + ".read")
    {
        m_child = ::fork();
        // The child ends through _exit on each path. A normal return would carry it on into the
        // test as a second copy, running the destructors and removing the temporary directory
        // under the parent.
        if (m_child == 0) {
            const int in = ::open(fifo.c_str(), O_RDONLY);
            const int out = ::open(m_copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            char buffer[4096];
            ssize_t n = 0;
            // read returns 0 once the last writer has closed the pipe; that is the end of the
            // output. A negative result ends the loop too, but with exit status 1.
            while ((n = ::read(in, buffer, sizeof buffer)) > 0)
                if (::write(out, buffer, static_cast<std::size_t>(n)) != n)
                    ::_exit(1);
            ::_exit(n == 0 ? 0 : 1);
        }
    }
    std::string finish()
    {
        // A pipe replaced by a file has no writer to end the reader's wait.
        struct stat info {};
        // If the executable put a regular file in place of the pipe, the child would still wait in
        // open on the old one and waitpid would not return. Killing it turns a hang into a failed
        // comparison.
        if (::lstat(m_fifo.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
            ::kill(m_child, SIGKILL);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        // The child creates the copy only after its open of the pipe succeeds, so a child killed
        // while waiting leaves none and the result is empty. Reading after waitpid ensures that
        // the copy is complete.
        std::string bytes = fs::exists(m_copy) ? platform::readFile(m_copy) : std::string();
        // The copy lies beside the pipe and must go before the test lists the directory.
        fs::remove(m_copy);
        return bytes;
    }

private:
    std::string m_fifo;
    std::string m_copy;
    pid_t m_child = -1;
};

TEST(CliSpecialOutputs, ANamedPipesReaderGetsTheOutput)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\ncd\r\n");
    ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0644), 0);
    PipeReader reader(dir.file("out.fifo"));
    const CliResult result = RunCli(dir.path(), {"-q", "--number", "-o", "out.fifo", "K.DAT"});
    // finish comes before the first assertion on the run, since a failing ASSERT leaves the test
    // at once and the child would not be waited for.
    const std::string read = reader.finish();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read, "ab0000001\r\ncd0000002\r\n");
    EXPECT_TRUE(S_ISFIFO(statOf(dir.file("out.fifo")).st_mode));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"K.DAT", "out.fifo"}));
}

TEST(CliSpecialOutputs, ADeviceStaysTheDevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes a device node";
    TempDir dir;
    dir.write("K.DAT", "ab\r\ncd\r\n");
    // Major 1, minor 3 is the null device on Linux. A private node with these numbers behaves like
    // /dev/null, but its loss harms only the temporary directory.
    ASSERT_EQ(::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const CliResult own = RunCli(dir.path(), {"-q", "--number", "-o", "null", "K.DAT"});
    ASSERT_EQ(own.status, 0) << own.err;
    // Only once a device node of the test's own came through is the system's tried.
    ASSERT_TRUE(S_ISCHR(statOf(dir.file("null")).st_mode));
    const struct stat before = statOf("/dev/null");
    const CliResult system = RunCli(dir.path(), {"-q", "--number", "-o", "/dev/null", "K.DAT"});
    EXPECT_EQ(system.status, 0) << system.err;
    const struct stat after = statOf("/dev/null");
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    // A node deleted and made again could look the same by type and device number; the inode
    // number also ties it to the same directory entry's file as before.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"K.DAT", "null"}));
}

// Standard output by name gets the bytes, whatever it is (here a file the caller opened).
TEST(CliSpecialOutputs, StandardOutputByName)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\ncd\r\n");
    // On Linux these three names lead to descriptor 1 of the process that opens them. The output
    // must arrive in what RunCli captured, with no file left in the working directory.
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const CliResult result = RunCli(dir.path(), {"-q", "--number", "-o", name, "K.DAT"});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.out, "ab0000001\r\ncd0000002\r\n") << name;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"K.DAT"}) << name;
    }
}

// The umask of the test process for one block; the executable inherits it.
class Umask {
public:
    // umask sets the new mask and returns the previous one, so one call both changes and saves it.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_old;
};

TEST(CliModes, ANewOutputGetsWhatTheUmaskLeaves)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}, mode_t{0}, mode_t{027}}) {
        const Umask umask(mask);
        // Without --force an existing output is refused, and a replaced one would keep its old
        // mode, so each mask needs a fresh file.
        fs::remove(dir.file("Kc.dat"));
        ASSERT_EQ(RunCli(dir.path(), {"-q", "--number", "K.DAT"}).status, 0);
        // The mask 07777 drops the file type bits from st_mode. Example: umask 027 leaves 0666 &
        // ~027 = 0640.
        EXPECT_EQ(statOf(dir.file("Kc.dat")).st_mode & 07777, 0666 & ~mask) << "umask " << mask;
    }
}

TEST(CliModes, AReplacedFileKeepsItsModeAndGroup)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    for (const mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0664}, mode_t{0444}}) {
        dir.write("Kc.dat", "old");
        ASSERT_EQ(::chmod(dir.file("Kc.dat").c_str(), mode), 0);
        // Only root may give a file to another owner, so owner and group are checked only then;
        // the mode is checked for every user.
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(dir.file("Kc.dat").c_str(), 4242, 4343), 0);
        }
        const CliResult result = RunCli(dir.path(), {"-q", "--force", "--number", "K.DAT"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(dir.read("Kc.dat"), "ab0000001\r\n");
        const struct stat info = statOf(dir.file("Kc.dat"));
        EXPECT_EQ(info.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(info.st_uid, 4242u);
            EXPECT_EQ(info.st_gid, 4343u);
        }
        // The next pass must start from a new file, not from one whose mode and owner were changed
        // here.
        fs::remove(dir.file("Kc.dat"));
    }
}

TEST(CliModes, ASymbolicLinkIsWrittenThrough)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    fs::create_directories(dir.file("real"));
    dir.write("real/target.txt", "old");
    // A relative link target is resolved from the directory the link is in, so both links lead to
    // real/target.txt wherever the test runs.
    ASSERT_EQ(::symlink("real/target.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("real/target.txt", dir.file("Kc.dat").c_str()), 0);
    // The empty string means no -o: the output then goes to the default name Kc.dat, which is a
    // link as well.
    for (const char* output : {"link.txt", ""}) {
        std::vector<std::string> arguments{"-q", "--force", "--number", "K.DAT"};
        if (*output) {
            arguments.insert(arguments.begin(), {"-o", output});
        }
        ASSERT_EQ(RunCli(dir.path(), arguments).status, 0) << output;
        EXPECT_TRUE(S_ISLNK(statOf(dir.file("link.txt")).st_mode));
        EXPECT_TRUE(S_ISLNK(statOf(dir.file("Kc.dat")).st_mode));
        EXPECT_EQ(dir.read("real/target.txt"), "ab0000001\r\n");
        // Restoring the old content keeps the second pass from succeeding on what the first one
        // wrote.
        dir.write("real/target.txt", "old");
    }
    // A temporary file made beside the link's target would show up here if it were left behind.
    EXPECT_EQ(namesIn(dir.file("real")), std::vector<std::string>{"target.txt"});
}

// The 100 characters are for the name; a long directory around it is no name.
TEST(CliLongNames, LongDirectoriesAreNoLongNames)
{
    TempDir dir;
    // The directories alone make 121 characters, while each part stays below 100, so a limit
    // applied to the whole path would refuse these runs.
    const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e');
    fs::create_directories(dir.file(deep));
    dir.write(deep + "/K.DAT", "ab\r\n");
    {
        // The inner block ends the guard before the runs with named files, which use the inherited
        // TMPDIR again.
        const Environment tmp("TMPDIR", dir.file(deep));
        const CliResult piped = RunCli(dir.path(), {"-q", "--number", "-"}, "ab\r\n");
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, "ab0000001\r\n");
    }
    const CliResult named = RunCli(dir.path(), {"-q", "--number", "-o", deep + "/out.txt", deep + "/K.DAT"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(dir.read(deep + "/out.txt"), "ab0000001\r\n");
    const CliResult beside = RunCli(dir.path(), {"-q", "--number", deep + "/K.DAT"});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(dir.read(deep + "/Kc.dat"), "ab0000001\r\n");
    // One character over the limit, yet well below the 255 bytes usual for a file name on Linux,
    // so the refusal comes from the program and not from the file system.
    const std::string longName = std::string(101, 'n');
    const CliResult tooLong = RunCli(dir.path(), {"-q", "--number", "-o", longName, deep + "/K.DAT"});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_TRUE(contains(tooLong.err, "Der Dateiname ist länger als 100 Zeichen!")) << tooLong.err;
    EXPECT_FALSE(fs::exists(dir.file(longName)));
}

std::string numberedRecords(int count)
{
    // The records run r0 to r9 and start over, so a record in a split file can be told by its
    // digit.
    std::string bytes;
    for (int k = 0; k < count; ++k)
        bytes += "r" + std::to_string(k % 10) + "\r\n";
    return bytes;
}

// Each split file starts its numbers again: the largest one must fit in 7 digits.
TEST(CliSplitNumbers, JudgedByTheLargestSplitFile)
{
    TempDir dir;
    dir.write("K.DAT", numberedRecords(20));
    // Twenty records in fives: the first file ends at 9999995 + 4 = 9999999, which still has 7
    // digits. Counted over all twenty the last number would be 10000014 and the run would be
    // refused.
    const CliResult fits = RunCli(dir.path(), {"-q", "--split", "5", "--number=9999995", "K.DAT"});
    ASSERT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(dir.read("Kc1.dat"), "r09999995\r\nr19999996\r\nr29999997\r\nr39999998\r\nr49999999\r\n");
    // The given start number holds for the first file; the fourth, with the records r5 to r9 of
    // the second round, counts from 1.
    EXPECT_EQ(dir.read("Kc4.dat"), "r50000001\r\nr60000002\r\nr70000003\r\nr80000004\r\nr90000005\r\n");
    TempDir other;
    other.write("K.DAT", numberedRecords(20));
    // With six records in a file the last number is 9999995 + 5 = 10000000, one digit too many.
    // Nothing is written, not even the split files that would fit.
    const CliResult beyond = RunCli(other.path(), {"-q", "--split", "6", "--number=9999995", "K.DAT"});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.err, "K.DAT: Startnummer zu groß!\n");
    EXPECT_EQ(namesIn(other.path()), std::vector<std::string>{"K.DAT"});
}

// A directory no one may write: a read-only file system as root (who may
// write any directory otherwise), a directory without write permission for others.
class ReadOnlyDir {
public:
    explicit ReadOnlyDir(const std::string& path) : m_path(path)
    {
        fs::create_directories(path);
        // Permission bits do not stop root, so a small tmpfs is mounted over the directory. It
        // hides what was there before, so files have to be written after construction. A failed
        // mount is only remembered here; seal then reports it.
        if (::geteuid() == 0)
            m_mounted = ::mount("zandor-test", path.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~ReadOnlyDir()
    {
        // MNT_DETACH takes the mount out of the tree even while something in it is still in use,
        // so the directory can be removed afterwards.
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    ReadOnlyDir(const ReadOnlyDir&) = delete;
    ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

    // After its files are written.
    [[nodiscard]] bool seal() const
    {
        // The remount changes the existing tmpfs to read-only and keeps its files. False means
        // that no read-only directory could be made, and the caller skips the test.
        if (::geteuid() == 0)
            return m_mounted && ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        return ::chmod(m_path.c_str(), 0555) == 0;
    }

private:
    std::string m_path;
    bool m_mounted = false;
};

// Reports beside the output when it goes elsewhere, so a source no one may write serves.
TEST(CliReports, BesideTheOutputInAnotherDirectory)
{
    TempDir dir;
    // Declared after the temporary directory and so destroyed before it: the mount is gone when
    // the directory is cleaned up.
    const ReadOnlyDir source(dir.file("src"));
    const std::vector<DbfFieldSpec> fields{{"NAME", 'C', 6}};
    DbfSpec table;
    table.fields = fields;
    table.records = {DbfRecord(fields, {"Meier"}), DbfRecord(fields, {"Weg"})};
    dir.write("src/T.dbf", BuildDbf(table));
    dir.write("src/X.txt", "a;b\r\ncc;d\r\n");
    if (!source.seal())
        GTEST_SKIP() << "no read-only directory to be had";
    fs::create_directories(dir.file("out"));
    fs::create_directories(dir.file("all"));
    struct Case {
        std::vector<std::string> arguments;
        // The cases share their directories, so each list also holds what earlier cases wrote
        // there: the second expects T.stb and T.txt from the first. Changing the order of the
        // cases means changing these lists.
        std::vector<std::string> written;  // in the directory named
        std::string where;
    };
    const std::vector<Case> cases{
        {{"-o", "out/T.txt", "src/T.dbf"}, {"T.stb", "T.txt"}, "out"},
        {{"-o", "out/X.out", "-v", "lf", "--fields", ";", "src/X.txt"}, {"T.stb", "T.txt", "X.out", "X.std"}, "out"},
        {{"--output-dir", "all", "-v", "lf", "--fields", ";", "src/X.txt"}, {"X.std", "Xc.dat"}, "all"},
        {{"--output-dir", "all", "src/T.dbf"}, {"T.dat", "T.stb", "X.std", "Xc.dat"}, "all"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-q"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CliResult result = RunCli(dir.path(), arguments);
        EXPECT_EQ(result.status, 0) << c.arguments.back() << ": " << result.err;
        EXPECT_EQ(namesIn(dir.file(c.where)), c.written) << c.arguments.back();
    }
    EXPECT_EQ(namesIn(dir.file("src")), (std::vector<std::string>{"T.dbf", "X.txt"}));
    EXPECT_EQ(dir.read("out/X.out"), "a  b \r\ncc d \r\n");
}

// --output-dir takes the window's names, split files included, and refuses what is no directory.
TEST(CliOutputDir, TheWindowsNamesInTheDirectory)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\ncd\r\nef\r\n");
    dir.write("L.DAT", "gh\r\n");
    fs::create_directories(dir.file("out"));
    // Three records split by two give files of two records and one; numbering restarts, so ef gets
    // 0000001 in Kc2.dat.
    const CliResult split = RunCli(dir.path(), {"-q", "--output-dir", "out", "--split", "2", "--number", "K.DAT"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(namesIn(dir.file("out")), (std::vector<std::string>{"Kc1.dat", "Kc2.dat"}));
    EXPECT_EQ(dir.read("out/Kc2.dat"), "ef0000001\r\n");
    // Here the directory is given as an absolute path. The unsplit name Kc.dat differs from
    // Kc1.dat and Kc2.dat, so --force is not needed.
    const CliResult two = RunCli(dir.path(), {"-q", "-j", "2", "--output-dir", dir.file("out"), "--number", "K.DAT", "L.DAT"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(dir.read("out/Lc.dat"), "gh0000001\r\n");
    EXPECT_EQ(dir.read("out/Kc.dat"), "ab0000001\r\ncd0000002\r\nef0000003\r\n");
    // Standard input, given a directory, is written there as a file of its name would be.
    const CliResult piped = RunCli(dir.path(), {"-q", "--output-dir", "out", "--number", "-"}, "ij\r\n");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(dir.read("out/stdinc.dat"), "ij0000001\r\n");
    // Lc.dat is there from the run with two inputs, and the message names it with its directory.
    const CliResult again = RunCli(dir.path(), {"-q", "--output-dir", "out", "--number", "L.DAT"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "L.DAT: `out/Lc.dat´: Datei existent! Nicht überschrieben (--force ersetzt sie).\n");
    const auto before = FilesIn(dir.path());
    // The first two are a name that does not exist and one that is a file. In the last, standard
    // input and stdin.txt would both become stdinc.dat; stdin.txt is never created, so the clash
    // is found from the names alone.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
        {{"--output-dir", "none", "--number", "K.DAT"}, "--output-dir none: kein Verzeichnis"},
        {{"--output-dir", "K.DAT", "--number", "L.DAT"}, "--output-dir K.DAT: kein Verzeichnis"},
        {{"--output-dir", "out", "-o", "x", "--number", "K.DAT"}, "--output und --output-dir schließen sich aus"},
        {{"--output-dir", "out", "--number", "-", "stdin.txt"}, "- und stdin.txt ergäben beide `out/stdinc.dat´"},
    };
    for (const auto& [arguments, message] : refused) {
        const CliResult result = RunCli(dir.path(), arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "zandor-convert: " + message + " (Hilfe: zandor-convert --help)\n");
    }
    // One comparison after the loop covers all the refusals, as none of them may create or change
    // a file.
    EXPECT_EQ(FilesIn(dir.path()), before);
}

} // namespace
