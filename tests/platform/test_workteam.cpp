// The work team on many jobs one after the other: each part runs once, the
// caller waits for all of them, and a failing part is thrown once all ended.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/workteam.h"

namespace {

TEST(WorkTeam, RunsEveryPartOnceForEachJob)
{
    for (const std::size_t helpers : {0u, 1u, 3u}) {
        platform::WorkTeam team(helpers);
        EXPECT_EQ(team.members(), helpers + 1);
        for (std::size_t parts = 0; parts < 40; ++parts) {
            std::vector<std::atomic<int>> runs(parts);
            team.run(parts, [&](std::size_t part) { ++runs[part]; });
            for (std::size_t part = 0; part < parts; ++part)
                ASSERT_EQ(runs[part], 1) << helpers << " helpers, part " << part << " of " << parts;
        }
    }
}

TEST(WorkTeam, AFailingPartIsThrownAfterAllPartsEnded)
{
    platform::WorkTeam team(2);
    for (int job = 0; job < 50; ++job) {
        std::atomic<int> ended{0};
        const auto failing = static_cast<std::size_t>(job % 7);
        try {
            team.run(7, [&](std::size_t part) {
                ++ended;
                if (part == failing)
                    throw std::runtime_error("part " + std::to_string(part));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "part " + std::to_string(failing));
        }
        EXPECT_EQ(ended, 7);
    }
    // The team goes on working after a failure.
    std::atomic<int> sum{0};
    team.run(4, [&](std::size_t part) { sum += static_cast<int>(part); });
    EXPECT_EQ(sum, 6);
}

} // namespace
