// The records a numbered output file holds: the largest split file, dealt out
// record by record in a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "options/optionrules.h"

namespace {

TEST(NumberedRecords, TheLargestSplitFile)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 500; ++round) {
        const std::int64_t records = random() % 60;
        const std::int64_t split = random() % 3 == 0 ? 0 : 1 + random() % 70;
        std::int64_t largest = 0;
        std::int64_t inFile = 0;
        for (std::int64_t k = 0; k < records; ++k) {
            inFile = split != 0 && inFile == split ? 1 : inFile + 1;
            largest = std::max(largest, inFile);
        }
        ASSERT_EQ(NumberedRecords(records, split), largest) << records << " by " << split << " seed " << seed;
    }
}

} // namespace
