// Writing behind the caller on random runs of buffers: every byte handed over
// is written once, in order; a failing write stops the rest and is thrown to
// the caller; a cancel writes nothing more; the buffers going round stay few.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/writebehind.h"

namespace {

using platform::WriteBehind;

constexpr unsigned Seed = 20261225;

struct Handed {
    std::vector<unsigned char> handedOver;  // every byte given, in order
    std::vector<unsigned char> written;
    std::string error;
    std::set<const unsigned char*> buffersSeen;
};

// Hands over count buffers of random lengths; the write sleeps now and then,
// so that the caller sometimes waits for room and sometimes does not.
Handed handOver(std::mt19937& rng, std::size_t depth, int count, int failAtWrite, std::size_t shortest = 0)
{
    Handed run;
    WriteBehind behind(depth);
    int writes = 0;
    behind.start([&](std::span<const unsigned char> bytes) {
        if (++writes == failAtWrite)
            throw std::runtime_error("write " + std::to_string(writes) + " failed");
        if (writes % 3 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        run.written.insert(run.written.end(), bytes.begin(), bytes.end());
    });
    constexpr std::size_t Capacity = 64;
    try {
        WriteBehind::Buffer buffer = behind.exchange({}, 0, Capacity);
        for (int k = 0; k < count; ++k) {
            run.buffersSeen.insert(buffer.bytes.get());
            const auto length = std::uniform_int_distribution<std::size_t>(shortest, Capacity)(rng);
            for (std::size_t i = 0; i < length; ++i) {
                buffer.bytes[i] = static_cast<unsigned char>(rng());
                run.handedOver.push_back(buffer.bytes[i]);
            }
            buffer = behind.exchange(std::move(buffer), length, Capacity);
            EXPECT_GE(buffer.capacity, Capacity);
        }
        behind.drain();
    } catch (const std::exception& e) {
        run.error = e.what();
    }
    return run;
}

TEST(WriteBehind, WritesEveryBufferOnceInOrder)
{
    std::mt19937 rng(Seed);
    for (int trial = 0; trial < 200; ++trial) {
        const auto depth = static_cast<std::size_t>(1 + trial % 4);
        const Handed run = handOver(rng, depth, trial % 40, 0);
        SCOPED_TRACE("depth " + std::to_string(depth));
        EXPECT_EQ(run.error, "");
        ASSERT_EQ(run.written, run.handedOver);
        // The buffer being filled and those on their way, no more.
        EXPECT_LE(run.buffersSeen.size(), depth + 1);
    }
}

TEST(WriteBehind, AFailedWriteIsThrownAndNothingAfterItIsWritten)
{
    std::mt19937 rng(Seed + 1);
    for (int trial = 0; trial < 200; ++trial) {
        const auto depth = static_cast<std::size_t>(1 + trial % 3);
        const int failAt = 1 + trial % 7;
        const Handed run = handOver(rng, depth, 12, failAt, 1);
        SCOPED_TRACE("depth " + std::to_string(depth) + ", failing write " + std::to_string(failAt));
        EXPECT_EQ(run.error, "write " + std::to_string(failAt) + " failed");
        // What was written is a beginning of what was given, without the failed buffer.
        ASSERT_LT(run.written.size(), run.handedOver.size());
        EXPECT_TRUE(std::equal(run.written.begin(), run.written.end(), run.handedOver.begin()));
    }
}

TEST(WriteBehind, CancelWritesNothingMoreAndCanStartAgain)
{
    WriteBehind behind(2);
    std::vector<unsigned char> written;
    bool release = false;
    std::mutex mutex;
    std::condition_variable released;
    behind.start([&](std::span<const unsigned char> bytes) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        written.insert(written.end(), bytes.begin(), bytes.end());
    });
    WriteBehind::Buffer buffer = behind.exchange({}, 0, 8);
    for (unsigned char k = 1; k <= 2; ++k) {
        buffer.bytes[0] = k;
        buffer = behind.exchange(std::move(buffer), 1, 8);
    }
    std::jthread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    });
    behind.cancel();
    opener.join();
    // The first buffer may have been under way; the second never is.
    EXPECT_LE(written.size(), 1u);
    EXPECT_FALSE(behind.running());

    written.clear();
    behind.start([&](std::span<const unsigned char> bytes) { written.insert(written.end(), bytes.begin(), bytes.end()); });
    buffer.bytes[0] = 7;
    buffer = behind.exchange(std::move(buffer), 1, 8);
    behind.drain();
    EXPECT_EQ(written, std::vector<unsigned char>{7});
}

} // namespace
