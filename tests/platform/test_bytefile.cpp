/*
 * Checks ByteFile on real files in a temporary directory, comparing what it delivers with content
 * the tests know. A case writes a file, opens it, and then seeks, peeks or reads, watching both
 * the bytes and the position left behind. The helpers split the work: one makes the content, one
 * reads through ByteFile, and one works out the right answer from the string alone. Further cases
 * cover offsets beyond 32 bits, opens that must be refused with a certain error, and moving an
 * open file between objects.
 */
#include "platform/bytefile.h"
#include "platform/errors.h"
#include "platform/filesys.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ByteFile;
using platform::IoError;

namespace {

constexpr std::int64_t mebibyte = 1 << 20;

// Bytes that differ from position to position, so a read from the wrong place shows.
std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    // The fixed seed makes the content the same on every run, so a failure can be repeated.
    std::minstd_rand random(7);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
    return bytes;
}

// Cuts the result to the count that read reports, so comparing strings checks the length as well
// as the bytes. Near the end it comes out shorter than asked.
std::string readAt(ByteFile& file, std::int64_t position, std::size_t count)
{
    file.seek(position);
    std::string out(count, '\0');
    out.resize(file.read(out.data(), count));
    return out;
}

// What a correct read returns, straight from the content.
std::string expectedAt(const std::string& content, std::int64_t position, std::size_t count)
{
    // substr throws for a start beyond the size, so such positions are answered here; a count that
    // runs past the end is cut by substr itself.
    if (position >= static_cast<std::int64_t>(content.size()))
        return {};
    return content.substr(static_cast<std::size_t>(position), count);
}

} // namespace

TEST(ByteFile, RandomSeeksAndReadsAgreeWithTheContent)
{
    const TempDir dir;
    const std::string content = patternBytes(static_cast<std::size_t>(2 * mebibyte + 12345));
    const auto size = static_cast<std::int64_t>(content.size());
    ByteFile file;
    file.open(dir.write("data.bin", content));
    ASSERT_EQ(file.size(), size);

    std::mt19937_64 random(42);
    // Positions near the buffer edges and the end matter most; mix them with anywhere.
    const std::vector<std::int64_t> hotSpots = {0, mebibyte, 2 * mebibyte, size};
    for (int i = 0; i < 5000; ++i) {
        std::int64_t position = 0;
        switch (random() % 3) {
        case 0: position = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(size + 100)); break;
        // Lands from 2000 before to 1999 after a hot spot, so that many reads of up to 2999 bytes
        // straddle it.
        case 1: position = hotSpots[random() % hotSpots.size()] + static_cast<std::int64_t>(random() % 4000) - 2000; break;
        // Hops of at most 300 bytes either way from where the last read stopped, so going back a
        // little is tried as often as going on.
        default: position = file.position() + static_cast<std::int64_t>(random() % 600) - 300; break;
        }
        // The two cases above can go below zero, and seek throws for that.
        position = std::max<std::int64_t>(0, position);
        std::size_t count = random() % 3000;
        // One read in a hundred asks for a mebibyte or more, up to 4999 bytes beyond it.
        if (random() % 100 == 0)
            count = static_cast<std::size_t>(mebibyte + static_cast<std::int64_t>(random() % 5000));

        const std::string expected = expectedAt(content, position, count);
        // Peeks are tried only up to a mebibyte; longer counts go through read alone.
        if (random() % 4 == 0 && count <= mebibyte) {
            // Looking without copying sees the same bytes and leaves the position.
            file.seek(position);
            const auto seen = file.peek(count);
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(seen.data()), seen.size()), expected)
                << "peek at " << position << ", " << count << " bytes";
            ASSERT_EQ(file.position(), position);
        }
        ASSERT_EQ(readAt(file, position, count), expected) << "at " << position << ", " << count << " bytes";
        // The position moves by what was delivered, not by what was asked. A read that starts 50
        // bytes past the end delivers nothing and stays there.
        ASSERT_EQ(file.position(), position + static_cast<std::int64_t>(expected.size()));
    }
}

TEST(ByteFile, SequentialReadsCoverTheFileExactlyOnce)
{
    const TempDir dir;
    const std::string content = patternBytes(static_cast<std::size_t>(mebibyte + 999));
    ByteFile file;
    file.open(dir.write("data.bin", content));

    std::string all;
    // The record length does not divide the 1'049'575 bytes: 522 full reads leave 355 for the
    // last, and the 522nd runs across the mebibyte mark.
    std::string record(2010, '\0');
    while (const std::size_t n = file.read(record.data(), record.size()))
        all.append(record, 0, n);
    EXPECT_EQ(all, content);
    // Reading again at the end must give 0 once more, not an error or old bytes.
    EXPECT_EQ(file.read(record.data(), record.size()), 0u);
}

TEST(ByteFile, HandlesPositionsBeyondFourGibibytes)
{
    const TempDir dir;
    const std::string name = dir.file("big.bin");
    // The value is made 64 bits wide before the shift, since 5 << 30 does not fit an int.
    const std::int64_t far = (std::int64_t{5} << 30) + 17;
    {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Writing past the end leaves a hole that reads as zero bytes, so the file has its full
        // size without 5 GiB being written.
        ASSERT_EQ(::pwrite(fd, "tail", 4, static_cast<off_t>(far)), 4);
        ::close(fd);
    }
    ByteFile file;
    file.open(name);
    EXPECT_EQ(file.size(), far + 4);
    // The length is given because the text starts with zero bytes, at which a plain C string would
    // end. Ten bytes are asked for and six are left.
    EXPECT_EQ(readAt(file, far - 2, 10), std::string("\0\0tail", 6));
    EXPECT_EQ(file.position(), far + 4);
    EXPECT_EQ(readAt(file, far - 1, 2), std::string("\0t", 2));
}

TEST(ByteFile, RefusesMissingFilesDirectoriesAndNegativePositions)
{
    const TempDir dir;
    ByteFile file;
    try {
        file.open(dir.file("missing.dat"));
        FAIL() << "opened a missing file";
    } catch (const IoError& error) {
        EXPECT_EQ(error.errnoValue(), ENOENT);
        EXPECT_EQ(error.fileName(), dir.file("missing.dat"));
    }
    try {
        // A read-only open call accepts a directory without complaint, so the refusal cannot be
        // left to that call.
        file.open(dir.path());
        FAIL() << "opened a directory";
    } catch (const IoError& error) {
        EXPECT_EQ(error.errnoValue(), EISDIR);
    }
    // Failed opens leave the object closed but usable, as the same object opens a real file next.
    EXPECT_FALSE(file.isOpen());

    file.open(dir.write("a.dat", "abc"));
    EXPECT_THROW(file.seek(-1), IoError);
}

TEST(ByteFile, RefusesNamedPipesAndDevicesAtOnce)
{
    const TempDir dir;
    const std::string pipe = dir.file("pipe.dat");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe nobody writes to would wait for ever.
    for (const std::string& name : {pipe, std::string("/dev/null")}) {
        SCOPED_TRACE(name);
        ByteFile file;
        try {
            file.open(name);
            FAIL() << "opened " << name;
        } catch (const IoError& error) {
            // The whole text is compared, so the file name and the reason both belong to what
            // callers may rely on.
            EXPECT_STREQ(error.what(), ("E/A-Fehler: " + name + ": Keine gewöhnliche Datei").c_str());
        }
        EXPECT_FALSE(file.isOpen());
        EXPECT_THROW((void)platform::readFile(name), IoError);
    }
}

TEST(ByteFile, MovesOwnershipOfTheOpenFile)
{
    const TempDir dir;
    ByteFile first;
    first.open(dir.write("a.dat", "abcdef"));
    first.seek(2);

    ByteFile second(std::move(first));
    EXPECT_FALSE(first.isOpen());  // NOLINT: checking the moved-from state is the point
    EXPECT_TRUE(second.isOpen());
    // The position travels with the file; a move that only handed over the descriptor could leave
    // it at 0.
    EXPECT_EQ(second.position(), 2);
    EXPECT_EQ(readAt(second, 2, 2), "cd");

    ByteFile third;
    third.open(dir.write("b.dat", "xyz"));
    // The target already has b.dat open, so the assignment has to replace its name, position and
    // any bytes it holds.
    third = std::move(second);
    EXPECT_EQ(third.name(), dir.file("a.dat"));
    // Offset 4 lies past the end of the three bytes of b.dat, so "ef" can only come from a.dat.
    EXPECT_EQ(readAt(third, 4, 10), "ef");

    // The second close must do nothing, as the file is already closed.
    third.close();
    third.close();
    EXPECT_FALSE(third.isOpen());
}
