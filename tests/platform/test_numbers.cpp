/*
 * Checks the conversion between integers and text. strToInt reads decimal or, after a dollar sign,
 * hexadecimal numbers into 32 bits and throws ConvertError with the unchanged text otherwise;
 * rightAligned pads a number to a width.
 */
#include "platform/errors.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <string>

using platform::strToInt;

TEST(StrToInt, AcceptsDecimalAndDollarHex)
{
    // Hexadecimal digits fill all 32 bits, so $FFFFFFFF is -1, while a sign stands before the
    // dollar: -$10 is -16.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"  17  ", 17},
        {"+5", 5},
        {"-12", -12},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$ff", 255},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseWithTheTextAsGiven)
{
    // Blanks are skipped at the ends only, tabs nowhere, and one step beyond either limit is
    // refused.
    for (const char* text : {"", "   ", "+", "-", "$", "12a", "1 2", "- 5", "1.5", "0x10", "$G",
                             "\t3", "2147483648", "-2147483649", "$100000000", "99999999999999999999"}) {
        try {
            (void)strToInt(text);
            // Unlike FAIL, this goes on with the remaining texts.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const platform::ConvertError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(text) + "' ist kein gültiger Integerwert");
        }
    }
}

TEST(RightAligned, PadsWithBlanksAndNeverCuts)
{
    EXPECT_EQ(platform::rightAligned(42, 6), "    42");
    EXPECT_EQ(platform::rightAligned(-7, 3), " -7");
    EXPECT_EQ(platform::rightAligned(123456, 3), "123456");
    EXPECT_EQ(platform::rightAligned(5, 0), "5");
}
