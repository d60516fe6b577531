// The option checks as plain functions: the figures in, the refusing message out.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "options/optionrules.h"

namespace {

// Held in 64 bits, so that Int32Max + 1 and Int32Max + 2 in the tables below are ordinary values
// and not signed overflow.
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

// Makes "no message" the empty string, so one comparison covers both passing and refusing. A
// refusal with an empty text would look like a pass here, which is why the random test looks for
// that separately.
std::string shown(const std::optional<std::string>& message)
{
    return message.value_or("");
}

// One row feeds all three part checks, each with its own expected message, where "" means that the
// check passes. The checks do not wait for one another: 5 to 3 of 2 breaks both the order and the
// range.
struct PartCase {
    std::int64_t start;
    std::int64_t stop;
    std::int64_t records;
    const char* startMessage;
    const char* orderMessage;
    const char* rangeMessage;
};

TEST(OptionRules, PartOfTheFile)
{
    // The edges lie one apart: start 0 passes and -3 does not, stop 10 of 10 passes and 11 does
    // not. The rows beyond Int32Max would go wrong if a check narrowed its figures to 32 bits.
    const PartCase cases[] = {
        {1, 1, 1, "", "", ""},
        {2, 2, 10, "", "", ""},
        {1, 10, 10, "", "", ""},
        {0, 2, 10, "", "", ""},
        {-3, 2, 10, "Start_Satz < 0!", "", ""},
        {5, 3, 10, "", "Start_Satz > Stop_Satz!", ""},
        {5, 3, 2, "", "Start_Satz > Stop_Satz!", "Start_Satz oder Stop_Satz > SatzZahl!"},
        {1, 11, 10, "", "", "Start_Satz oder Stop_Satz > SatzZahl!"},
        {Int32Max, Int32Max, Int32Max, "", "", ""},
        {Int32Max + 1, Int32Max + 2, Int32Max + 2, "", "", ""},
        {1, Int64Max, Int64Max - 1, "", "", "Start_Satz oder Stop_Satz > SatzZahl!"},
        {Int64Min, Int64Max, Int64Max, "Start_Satz < 0!", "", ""},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.stop) + " of " + std::to_string(c.records));
        EXPECT_EQ(shown(PartStartCheck(c.start)), c.startMessage);
        EXPECT_EQ(shown(PartOrderCheck(c.start, c.stop)), c.orderMessage);
        EXPECT_EQ(shown(PartRangeCheck(c.start, c.stop, c.records)), c.rangeMessage);
    }
}

TEST(OptionRules, CrossSectionAndSplit)
{
    struct Case {
        std::int64_t count;
        std::int64_t records;
        const char* message;
    };
    // A count equal to the records passes, also 0 of 0. The last row passes a count above
    // Int32Max, so size alone is no ground for refusal.
    const Case crossSections[] = {
        {0, 0, ""},       {0, 10, ""},
        {10, 10, ""},     {11, 10, "Querschnitt_Zahl > Satzanzahl!"},
        {-1, 10, "Querschnitt_Zahl < 0!"},
        {Int32Max + 1, Int32Max, "Querschnitt_Zahl > Satzanzahl!"},
        {Int32Max + 1, Int64Max, ""},
    };
    for (const Case& c : crossSections)
        EXPECT_EQ(shown(CrossSectionCheck(c.count, c.records)), c.message) << c.count << " of " << c.records;

    EXPECT_EQ(shown(SplitCheck(0)), "");
    EXPECT_EQ(shown(SplitCheck(1)), "");
    EXPECT_EQ(shown(SplitCheck(Int64Max)), "");
    EXPECT_EQ(shown(SplitCheck(-1)), "Split_Zahl < 0!");
    EXPECT_EQ(shown(SplitCheck(Int64Min)), "Split_Zahl < 0!");
}

TEST(OptionRules, RunningNumberMustFitItsSevenDigitsForEveryRecord)
{
    struct Case {
        std::int64_t start;
        std::int64_t records;
        const char* message;
    };
    // The last number written is start + records - 1: 4711 + 9'995'289 - 1 = 9'999'999 just fits,
    // and one record more does not. With no records the start itself must still fit, so 10'000'000
    // is refused even for 0.
    const Case cases[] = {
        {1, 1, ""},
        {1, 9'999'999, ""},
        {1, 10'000'000, "Startnummer zu groß!"},
        {0, 10'000'000, ""},
        {9'999'999, 1, ""},
        {9'999'999, 2, "Startnummer zu groß!"},
        {9'999'999, 0, ""},
        {10'000'000, 0, "Startnummer zu groß!"},
        {4711, 9'995'289, ""},
        {4711, 9'995'290, "Startnummer zu groß!"},
        {Int32Max, 1, "Startnummer zu groß!"},
        {1, Int64Max, "Startnummer zu groß!"},
        {Int64Max, Int64Max, "Startnummer zu groß!"},
        {-1, 1, "Startnummer < 0!"},
        {Int64Min, 1, "Startnummer < 0!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(RunningNumberCheck(c.start, c.records)), c.message) << c.start << " for " << c.records;
}

// Random figures around the limits: a check lets figures pass exactly when
// what they ask for can be done, and a refusal always says something.
TEST(OptionRules, RandomFiguresPassExactlyWhenTheyCanBeDone)
{
    // A fixed seed gives the same figures on every run, and the trace prints it with the case
    // number and the three figures.
    const unsigned seed = 20261224;
    std::mt19937_64 random(seed);
    const std::int64_t edges[] = {Int64Min, -1, 0, 1, 2, 9'999'998, 9'999'999, 10'000'000, Int32Max, Int32Max + 1,
                                  Int64Max - 1, Int64Max};
    // Draws in equal shares from the edges, from -5 to 34, and from all 64-bit patterns. The small
    // range makes figures in the right order frequent, which three wide random values would seldom
    // be.
    auto figure = [&] {
        switch (random() % 3) {
        case 0: return edges[random() % std::size(edges)];
        case 1: return static_cast<std::int64_t>(random() % 40) - 5;
        default: return static_cast<std::int64_t>(random());
        }
    };
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t a = figure();
        const std::int64_t b = figure();
        const std::int64_t n = figure();
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(i) + ": " + std::to_string(a) + ", " +
                     std::to_string(b) + ", " + std::to_string(n));

        // The three checks have to agree with the single chain 0 <= a <= b <= n, so no gap may
        // open between them.
        const bool partPasses = !PartStartCheck(a) && !PartOrderCheck(a, b) && !PartRangeCheck(a, b, n);
        ASSERT_EQ(partPasses, 0 <= a && a <= b && b <= n);

        ASSERT_EQ(!CrossSectionCheck(a, n), 0 <= a && a <= n);
        ASSERT_EQ(!SplitCheck(a), a >= 0);

        // The last number written, in 128 bits so that the sum cannot overflow.
        const __int128 last = static_cast<__int128>(a) + (n > 1 ? n - 1 : 0);
        // Zero or negative record counts add nothing, so the start alone decides then. For a =
        // 9'999'999 and n = 2 the last number is 10'000'000, and the check must refuse.
        ASSERT_EQ(!RunningNumberCheck(a, n), a >= 0 && last <= MaxRunningNumber);

        // The comparisons above only ask whether a message is there; this loop catches one that is
        // there but has no text.
        for (const auto& message : {PartStartCheck(a), PartOrderCheck(a, b), PartRangeCheck(a, b, n),
                                    CrossSectionCheck(a, n), SplitCheck(a), RunningNumberCheck(a, n)})
            ASSERT_FALSE(message && message->empty());
    }
}

} // namespace
