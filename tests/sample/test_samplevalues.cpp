// Sample copies as values: whatever the record and count, the file holds
// exactly count copies, the old sample stays until the new one is whole, and
// the progress reaches the count.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/filesys.h"
#include "sample/samplefile.h"
#include "support/tempdir.h"

namespace {

class CountingDisplay : public SampleDisplay {
public:
    int marks = 0;
    std::int32_t lastCount = 0;
    bool finished = false;
    void addMark(int) override { ++marks; }
    void showCount(std::int32_t count) override { lastCount = count; }
    void finish() override { finished = true; }
};

TEST(SampleValues, CopiesFollowTheModelAndReplaceTheOldSampleWhole)
{
    TempDir dir;
    const std::string name = dir.file("S.exp");
    // The fixed seed gives the same hundred rounds on each run, so a failing round can be
    // repeated.
    std::mt19937 random(909);
    for (int round = 0; round < 100; ++round) {
        // Records have 0 to 19 bytes of any value, zeros and line ends among them, and counts run
        // from 0 to 249, so the empty record and the empty file are possible too.
        std::string record(random() % 20, '\0');
        for (char& c : record)
            c = static_cast<char>(random());
        const auto count = static_cast<std::int32_t>(random() % 250);
        const bool lineEnd = random() % 2 == 0;
        const std::string old = "old sample " + std::to_string(round);
        // The old text carries the round's number, so a sample left over from an earlier round
        // cannot pass for it.
        TempDir::writeTo(name, old);

        std::string model;
        for (std::int32_t i = 0; i < count; ++i)
            model += record + (lineEnd ? "\r\n" : "");
        CountingDisplay display;
        int opened = 0;
        // The callback comes exactly once, when the new file is open but nothing is counted yet.
        // At this point the old sample must still be readable under its name.
        WriteSampleCopies(name, record, count, lineEnd, display, [&] {
            ++opened;
            EXPECT_EQ(dir.read("S.exp"), old);  // untouched while the new one is written
            EXPECT_EQ(display.lastCount, 0);
        });

        EXPECT_EQ(opened, 1);
        EXPECT_EQ(dir.read("S.exp"), model) << round;
        EXPECT_EQ(display.lastCount, count);
        // The division drops the rest: 249 copies have a step of 2 and give 124 marks, and 0
        // copies have a step of 1 and give none.
        EXPECT_EQ(display.marks, count / SampleProgressStep(count));
        EXPECT_TRUE(display.finished);
        EXPECT_FALSE(platform::fileExists(name + ".part"));
    }
}

TEST(SampleValues, RoomAndInputChecks)
{
    TempDir dir;
    const std::string input = dir.write("IN.DAT", "x");
    // The list may hold empty names for inputs that are not open; they match nothing and do not
    // stop the search.
    EXPECT_TRUE(IsSampleOfInput(input, {"", input}));
    // The same file is written with a detour in its path, so comparing the texts of the names
    // would not be enough.
    EXPECT_TRUE(IsSampleOfInput(dir.path() + "/./IN.DAT", {input}));
    EXPECT_FALSE(IsSampleOfInput(dir.file("OTHER.exp"), {input, ""}));

    struct Case {
        std::int32_t count;
        std::size_t bytes;
        std::int64_t free;
        bool fits;
    };
    // A count of 0 or less needs no room and fits even on a full disk. For 100 copies of 10 bytes
    // the limit is 1150, more than the bare 1000, and one byte less is refused.
    const Case cases[] = {
        {0, 100, 0, true}, {-5, 100, 0, true}, {100, 10, 1150, true}, {100, 10, 1149, false}, {1, 1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SampleFits(c.count, c.bytes, c.free), c.fits) << c.count << " " << c.bytes << " " << c.free;
}

} // namespace
