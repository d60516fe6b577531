/*
 * Checks the file system helpers against real files in a temporary directory: current directory,
 * existence, deletion, the settings directory, reading, and replacing a file with new lines. Most
 * tests write their input through TempDir, call the helper, and then look at the disk with
 * std::filesystem or TempDir itself, so the result is not judged by the helper alone. Failures
 * must arrive as IoError with the name the caller gave. The current directory belongs to the whole
 * process, so the test that changes it has to put it back for the others.
 */
#include "platform/errors.h"
#include "platform/filesys.h"

#include "scopedenv.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using platform::IoError;

namespace {

// Changes back to the directory the test started in.
class RestoreCurrentDir {
public:
    RestoreCurrentDir() : m_dir(platform::currentDir()) {}
    // Uses the variant that returns false, because an exception leaving a destructor would end the
    // test program.
    ~RestoreCurrentDir() { (void)platform::trySetCurrentDir(m_dir); }
    RestoreCurrentDir(const RestoreCurrentDir&) = delete;
    RestoreCurrentDir& operator=(const RestoreCurrentDir&) = delete;

private:
    std::string m_dir;
};

// The iterator gives names in no defined order, so comparing the result with a list is reliable
// just for a single entry.
std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(FileSys, ChangesTheCurrentDirectoryAndLooksUpRelativeNamesThere)
{
    const RestoreCurrentDir restore;
    const TempDir dir;
    dir.write("KUNDEN.DAT", "x");
    std::filesystem::create_directory(dir.file("sub"));

    platform::setCurrentDir(dir.path());
    // The temporary path may run through symbolic links, while the system reports the resolved
    // directory; canonical brings both to the same form.
    EXPECT_EQ(platform::currentDir(), std::filesystem::canonical(dir.path()).string());
    EXPECT_TRUE(platform::fileExists("KUNDEN.DAT"));
    EXPECT_FALSE(platform::fileExists("sub"));
    EXPECT_FALSE(platform::fileExists("missing"));
    EXPECT_TRUE(platform::directoryExists("sub"));
    EXPECT_FALSE(platform::directoryExists("KUNDEN.DAT"));
    EXPECT_GT(platform::diskFree(), 0);

    EXPECT_FALSE(platform::trySetCurrentDir("missing"));
    try {
        platform::setCurrentDir("KUNDEN.DAT");
        // FAIL throws no IoError, so the handler below cannot mistake a missing exception for the
        // expected one.
        FAIL() << "changed into a file";
    } catch (const IoError& error) {
        EXPECT_EQ(error.errnoValue(), ENOTDIR);
        EXPECT_EQ(error.fileName(), "KUNDEN.DAT");
    }
    // Neither failed change may have moved the current directory.
    EXPECT_EQ(platform::currentDir(), std::filesystem::canonical(dir.path()).string());
}

TEST(FileSys, DeletesFilesAndReportsWhatIsNotThere)
{
    const TempDir dir;
    const std::string name = dir.write("HEX.LOG", "x");
    platform::deleteFile(name);
    EXPECT_FALSE(platform::fileExists(name));
    EXPECT_THROW(platform::deleteFile(name), IoError);
}

TEST(FileSys, WindowsDirFollowsXdgConfigHomeAndIsCreated)
{
    const TempDir dir;
    {
        // Neither a nor a/b exists yet, so the missing parents have to be created too.
        const ScopedEnv xdg("XDG_CONFIG_HOME", dir.file("a/b").c_str());
        EXPECT_EQ(platform::windowsDir(), dir.file("a/b/zandor"));
        EXPECT_TRUE(platform::directoryExists(dir.file("a/b/zandor")));
    }
    // A value that is missing, empty or relative does not count, and the directory goes below HOME
    // instead. The cast lets the list deduce one element type, as a bare nullptr has a type of its
    // own.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", unusable);
        const ScopedEnv home("HOME", dir.file("home").c_str());
        EXPECT_EQ(platform::windowsDir(), dir.file("home/.config/zandor"));
        EXPECT_TRUE(platform::directoryExists(dir.file("home/.config/zandor")));
    }
    {
        // Below a plain file nothing can be created: the name comes back all the same.
        dir.write("file", "x");
        const ScopedEnv xdg("XDG_CONFIG_HOME", dir.file("file").c_str());
        EXPECT_EQ(platform::windowsDir(), dir.file("file/zandor"));
        EXPECT_FALSE(platform::directoryExists(dir.file("file/zandor")));
    }
}

TEST(FileSys, ReadLinesEndsLinesAtLfAndCrLfOnly)
{
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\n", {"one"}},
        {"one\r\ntwo\nthree\rfour", {"one", "two", "three\rfour"}},
        {"a\n\nb\n", {"a", "", "b"}},
        // A lone CR is a byte of its line, not a line end: no empty line.
        {"a\r\r\nb", {"a\r", "b"}},
        {"\r\n", {""}},
        {"a\n\r", {"a", "\r"}},
        {"\r", {"\r"}},
        {std::string("n\0l\r\n", 5), {std::string("n\0l", 3)}},
    };
    // One file is written anew for each case, so a leftover of a longer earlier content would show
    // as a wrong result.
    const TempDir dir;
    for (const auto& c : cases)
        EXPECT_EQ(platform::readLines(dir.write("lines.txt", c.content)), c.lines) << c.content;
    EXPECT_THROW((void)platform::readLines(dir.file("missing.txt")), IoError);
}

TEST(FileSys, ReadFileGivesEveryByte)
{
    const TempDir dir;
    std::string bytes;
    // As 7 is odd, each run of 256 steps gives every byte value once, zero, CR and LF included. A
    // reader that converts line ends or stops at a zero byte would fail.
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i * 7);
    EXPECT_EQ(platform::readFile(dir.write("all.bin", bytes)), bytes);
    // On Linux a directory can be opened for reading, but the read itself fails; that error must
    // not pass as an empty file.
    EXPECT_THROW((void)platform::readFile(dir.path()), IoError);
}

TEST(FileSys, ReplaceFileWithLinesWritesCrLfLinesAndLeavesNoTemporaryFile)
{
    const TempDir dir;
    const std::string name = dir.write("workset.ini", "old\r\n");
    platform::replaceFileWithLines(name, {"[DIR]", "/home/daten", ""});
    // An empty string in the list is a line too and becomes a bare CR LF.
    EXPECT_EQ(dir.read("workset.ini"), "[DIR]\r\n/home/daten\r\n\r\n");
    // A temporary file left beside the target would show up as a second entry.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"workset.ini"});

    // No lines at all give an empty file, without even one line end.
    platform::replaceFileWithLines(dir.file("new.ini"), {});
    EXPECT_TRUE(platform::fileExists(dir.file("new.ini")));
    EXPECT_EQ(dir.read("new.ini"), "");
}

TEST(FileSys, ReplaceFileWithLinesWritesThroughLinksAndKeepsThePermissions)
{
    namespace fs = std::filesystem;
    const TempDir dir;
    fs::create_directory(dir.file("real"));
    const std::string target = dir.write("real/settings.ini", "old\r\n");
    // Read and write for the owner alone differs from the usual mode of a new file, so permissions
    // that are not carried over are noticed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // A relative link to a link: both stay, the file at the end gets the lines.
    fs::create_symlink("real/settings.ini", dir.file("middle.ini"));
    fs::create_symlink("middle.ini", dir.file("workset.ini"));
    // Each relative link is resolved from the directory it lies in: workset.ini leads to
    // middle.ini and that to real/settings.ini.
    EXPECT_EQ(platform::finalTarget(dir.file("workset.ini")), dir.file("real/settings.ini"));

    platform::replaceFileWithLines(dir.file("workset.ini"), {"neu"});
    EXPECT_TRUE(fs::is_symlink(dir.file("workset.ini")));
    EXPECT_TRUE(fs::is_symlink(dir.file("middle.ini")));
    EXPECT_EQ(dir.read("real/settings.ini"), "neu\r\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The check is made in the target's own directory, not in the one that holds the links.
    EXPECT_EQ(entries(dir.file("real")), std::vector<std::string>{"settings.ini"});

    // A link whose target is missing gets its target created.
    fs::create_symlink("later.ini", dir.file("dangling.ini"));
    platform::replaceFileWithLines(dir.file("dangling.ini"), {"a"});
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.ini")));
    EXPECT_EQ(dir.read("later.ini"), "a\r\n");
}

TEST(FileSys, ReplaceFileWithLinesFailsWithoutLeavingDebris)
{
    const TempDir dir;
    // A directory cannot be replaced by a file: the rename fails after the write.
    std::filesystem::create_directory(dir.file("taken"));
    dir.write("taken/keep.txt", "keep");
    try {
        platform::replaceFileWithLines(dir.file("taken"), {"line"});
        FAIL() << "replaced a directory";
    } catch (const IoError& error) {
        // The error names the file the caller asked for, not a temporary one.
        EXPECT_EQ(error.fileName(), dir.file("taken"));
    }
    EXPECT_EQ(dir.read("taken/keep.txt"), "keep");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"taken"});

    // Without the parent directory not even a temporary file can be created beside the target.
    EXPECT_THROW(platform::replaceFileWithLines(dir.file("no/such/dir.ini"), {"line"}), IoError);
}

TEST(FileSys, FileNamePartIsWhatFollowsTheLastSlash)
{
    EXPECT_EQ(platform::fileNamePart("/home/daten/KUNDEN.DAT"), "KUNDEN.DAT");
    EXPECT_EQ(platform::fileNamePart("KUNDEN.DAT"), "KUNDEN.DAT");
    EXPECT_EQ(platform::fileNamePart("/home/daten/"), "");
}
