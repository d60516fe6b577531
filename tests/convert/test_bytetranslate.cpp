// The byte translator of the data pass against a plain look-up, byte by byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/bytetranslate.h"

namespace {

// Maps b to 255 - b. No byte maps to itself, so a byte left untranslated shows up at once, and the
// sources 0xE0 to 0xFF become 0x1F to 0x00, which are the control bytes the tests look for.
CodeTable reversed()
{
    CodeTable table;
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(255 - b);
    return table;
}

TEST(ByteTranslator, EveryByteAndLengthGivesTheTablesByteAndTellsOfControlBytes)
{
    const CodeTable table = reversed();
    for (const auto lanes : {ByteTranslator::Lanes::Widest, ByteTranslator::Lanes::Words}) {
        const ByteTranslator translator(table, lanes);
        // Since 7 is odd, i * 7 modulo 256 runs through all 256 values before it repeats, so the
        // long runs look up every table entry. The 17 bytes more let runs go past 256.
        std::vector<unsigned char> source(256 + 17);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<unsigned char>(i * 7);
        // Starting at 3 shifts the source against the target, so the run is not read from the
        // start of the buffer.
        for (std::size_t start : {0u, 3u}) {
            for (std::size_t count = 0; count + start <= source.size(); ++count) {
                // The one byte more holds 0xAA as a guard: a write past count changes it. It also
                // keeps the target from being empty when count is 0.
                std::vector<unsigned char> target(count + 1, 0xAA);
                const bool control = translator.translate(target.data(), source.data() + start, count);
                bool expectedControl = false;
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(target[i], table[source[start + i]]) << "count " << count << ", byte " << i;
                    // Control bytes are judged after the look-up, not before. From start 0 the
                    // first one is source byte 32: 32 * 7 = 224 gives 31, so counts up to 32
                    // expect false and 33 expects true.
                    expectedControl = expectedControl || target[i] < 0x20;
                }
                EXPECT_EQ(target[count], 0xAA) << "count " << count;
                EXPECT_EQ(control, expectedControl) << "count " << count;
            }
        }
    }
}

// Random tables, runs, starts and control bytes: both widths give the plain
// look-up's bytes and its answer, in place or into another buffer, and write
// nothing past the run.
TEST(ByteTranslator, RandomRunsGiveThePlainLookUpOnEveryWidth)
{
    // The fixed seed makes the rounds repeat with the same standard library, so the round number
    // in a failure message leads back to the same data.
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    std::uniform_int_distribution<std::size_t> start(0, 70);
    for (int round = 0; round < 400; ++round) {
        CodeTable table;
        // Half the tables make no control bytes at all, so that "none" is seen too.
        const bool printableOnly = round % 2 == 0;
        // The remainder keeps printable entries within 0x20 to 0xFF: a drawn 255 leaves 31 and
        // becomes 0x3F.
        for (unsigned char& entry : table)
            entry = static_cast<unsigned char>(printableOnly ? 0x20 + byte(random) % 0xE0 : byte(random));
        const std::size_t count = length(random);
        const std::size_t from = start(random);
        // The 64 bytes after the run are there to be compared later; nothing may write to them.
        std::vector<unsigned char> source(from + count + 64);
        for (unsigned char& b : source)
            b = static_cast<unsigned char>(byte(random));
        std::vector<unsigned char> expected(count);
        bool expectedControl = false;
        for (std::size_t i = 0; i < count; ++i) {
            expected[i] = table[source[from + i]];
            expectedControl = expectedControl || expected[i] < 0x20;
        }
        // Taken together with round % 2, every six rounds see both kinds of table both in place
        // and into another buffer.
        const bool inPlace = round % 3 == 0;
        for (const auto lanes : {ByteTranslator::Lanes::Widest, ByteTranslator::Lanes::Words}) {
            const ByteTranslator translator(table, lanes);
            // Starting as a copy of the source gives the bytes behind the run known values, for
            // the comparison at the end of the round.
            std::vector<unsigned char> target = source;
            unsigned char* out = inPlace ? target.data() + from : target.data();
            const bool control = translator.translate(out, inPlace ? out : source.data() + from, count);
            const std::size_t at = inPlace ? from : 0;
            ASSERT_EQ(std::vector<unsigned char>(target.begin() + static_cast<std::ptrdiff_t>(at),
                                                 target.begin() + static_cast<std::ptrdiff_t>(at + count)),
                      expected)
                << "round " << round << ", count " << count;
            EXPECT_EQ(control, expectedControl) << "round " << round;
            EXPECT_TRUE(std::equal(target.begin() + static_cast<std::ptrdiff_t>(at + count), target.end(),
                                   source.begin() + static_cast<std::ptrdiff_t>(at + count)))
                << "bytes past the run changed, round " << round;
        }
    }
}

TEST(ByteTranslator, TranslatesInPlace)
{
    const ByteTranslator translator(reversed());
    std::string bytes = "\xFF\xFE abcdefghijklmnop";
    translator.translate(reinterpret_cast<unsigned char*>(bytes.data()),
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The length 3 has to be given because the first expected byte is zero; without it the literal
    // would make an empty string.
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x00\x01\xDF", 3));
    EXPECT_EQ(bytes.back(), static_cast<char>(255 - 'p'));
}

} // namespace
