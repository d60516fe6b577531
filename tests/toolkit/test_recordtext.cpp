/*
 * Checks that RecordText turns raw record bytes into one line fit for display: bytes below 0x20
 * become the control pictures from U+2400 on, the rest are read as Windows-1252. Fixed strings pin
 * known results, and a seeded random run compares character after character with
 * toolkit::fromAnsi.
 */
#include "toolkit/recordtext.h"
#include "toolkit/texts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(RecordText, ShowsControlBytesAsTheirPicturesAndTheRestAsWindows1252)
{
    // The length 6 carries the zero byte into the string; built from the literal alone it would
    // end after the B.
    EXPECT_EQ(RecordText(std::string("A\r\nB\0C", 6)), QString::fromUtf8("A\u240D\u240AB\u2400C"));
    EXPECT_EQ(RecordText("\xAB\x80\xE4 "), QString::fromUtf8("«€ä "));
    EXPECT_EQ(RecordText(""), QString());
}

// Whatever the bytes, a record stays one line of one column per byte, and
// every byte from 0x20 up shows as its Windows-1252 character.
TEST(RecordTextProperty, OneCharacterPerByteAndNoControlCharacterLeft)
{
    const unsigned seed = 4711;
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        std::string record(random() % 40, '\0');
        for (char& byte : record)
            byte = static_cast<char>(random() % 256);
        const QString shown = RecordText(record);
        // The sizes must agree before the loop below uses positions of shown as indexes into
        // record.
        ASSERT_EQ(shown.size(), static_cast<qsizetype>(record.size())) << "seed " << seed << ", round " << round;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const auto byte = static_cast<unsigned char>(record[static_cast<std::size_t>(i)]);
            const QChar expected = byte < 0x20 ? QChar(static_cast<char16_t>(0x2400 + byte))
                                               : toolkit::fromAnsi(record.substr(static_cast<std::size_t>(i), 1)).at(0);
            ASSERT_EQ(shown.at(i), expected) << "seed " << seed << ", round " << round << ", byte " << i;
        }
    }
}

} // namespace
