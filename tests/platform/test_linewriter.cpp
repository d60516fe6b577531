/*
 * Checks that LineWriter ends lines with CR LF, keeps raw bytes as they are, and reports failures
 * as IoError. Output is buffered, so a write error may show only at close, and the destructor must
 * write out what is left. After a failed open or close the writer counts as not open.
 */
#include "platform/errors.h"
#include "platform/linewriter.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <unistd.h>

using platform::IoError;
using platform::LineWriter;

TEST(LineWriter, EndsLinesWithCrLfAndTruncatesAnOldFile)
{
    const TempDir dir;
    // The old content is longer, so a file that is not truncated would keep its tail.
    const std::string name = dir.write("out.txt", "old content that is longer than the new one");
    LineWriter writer;
    writer.open(name);
    writer.writeLine("KUNDEN");
    writer.writeLine("");
    // The explicit length carries the text past its zero byte. In all 6 + 2 + 2 + 9 = 19 bytes are
    // expected.
    writer.write("raw\0bytes", 9);
    writer.close();
    EXPECT_EQ(dir.read("out.txt"), std::string("KUNDEN\r\n\r\nraw\0bytes", 19));
}

TEST(LineWriter, KeepsTheOrderAcrossBufferFlushes)
{
    const TempDir dir;
    std::string expected;
    {
        LineWriter writer;
        writer.open(dir.file("big.txt"));
        const std::string block(100 * 1024, 'x');  // bigger than the buffer
        for (int i = 0; i < 20000; ++i) {
            const std::string line = std::to_string(i);
            writer.writeLine(line);
            expected += line + "\r\n";
            if (i % 5000 == 0) {
                writer.write(block);
                expected += block;
            }
        }
    }  // the destructor flushes and closes
    EXPECT_EQ(dir.read("big.txt"), expected);
}

TEST(LineWriter, ReportsAFullDiskWithTheFileName)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    LineWriter writer;
    writer.open("/dev/full");
    // This short line must be accepted without an error; the device refuses it when close writes
    // it out.
    writer.writeLine("nothing fits");
    try {
        writer.close();
        FAIL() << "a full disk went unnoticed";
    } catch (const IoError& error) {
        EXPECT_EQ(error.errnoValue(), ENOSPC);
        EXPECT_STREQ(error.what(), "E/A-Fehler: /dev/full: Auf dem Gerät ist kein Speicherplatz mehr verfügbar");
    }
    EXPECT_FALSE(writer.isOpen());
}

TEST(LineWriter, FailsToOpenInAMissingDirectory)
{
    const TempDir dir;
    LineWriter writer;
    EXPECT_THROW(writer.open(dir.file("no/such/dir.txt")), IoError);
    EXPECT_FALSE(writer.isOpen());
}
