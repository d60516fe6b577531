// The byte translator of the data pass against a plain look-up, byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/bytetranslate.h"

namespace {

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
    const ByteTranslator translator(table);
    std::vector<unsigned char> source(256 + 17);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 7);
    for (std::size_t start : {0u, 3u}) {
        for (std::size_t count = 0; count + start <= source.size(); ++count) {
            std::vector<unsigned char> target(count + 1, 0xAA);
            const bool control = translator.translate(target.data(), source.data() + start, count);
            bool expectedControl = false;
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(target[i], table[source[start + i]]) << "count " << count << ", byte " << i;
                expectedControl = expectedControl || target[i] < 0x20;
            }
            EXPECT_EQ(target[count], 0xAA) << "count " << count;
            EXPECT_EQ(control, expectedControl) << "count " << count;
        }
    }
}

TEST(ByteTranslator, TranslatesInPlace)
{
    const ByteTranslator translator(reversed());
    std::string bytes = "\xFF\xFE abcdefghijklmnop";
    translator.translate(reinterpret_cast<unsigned char*>(bytes.data()),
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x00\x01\xDF", 3));
    EXPECT_EQ(bytes.back(), static_cast<char>(255 - 'p'));
}

} // namespace
