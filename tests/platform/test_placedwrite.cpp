// Records written into their places by several threads at once, on random
// small inputs against a plain record-by-record model: the file holds every
// record's output at its place, the ordered stage sees every block once and
// in record order, the workers write one at a time, and a stop, a failing
// worker, a failing write or an input that ends early ends the run with what
// came before and nothing after.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <span>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/placedwrite.h"
#include "support/tempdir.h"
#include "support/filesizelimit.h"

namespace {

using Bytes = std::vector<unsigned char>;
using platform::PlacedBlock;

constexpr unsigned Seed = 20261225;
constexpr int Cases = 300;

// A record's output: its bytes reversed, then its number's low byte, padded
// with '.' to outLength (or cut to it).
Bytes modelRecord(const Bytes& input, std::size_t at, std::size_t inLength, std::size_t outLength,
                  std::int64_t number)
{
    Bytes out(input.rbegin() + static_cast<std::ptrdiff_t>(input.size() - at - inLength),
              input.rbegin() + static_cast<std::ptrdiff_t>(input.size() - at));
    out.push_back(static_cast<unsigned char>(number));
    out.resize(outLength, '.');
    return out;
}

// Whether the ordered stage has something to do with a record.
unsigned char flagOf(std::int64_t number)
{
    return number % 5 == 3 ? 1 : 0;
}

struct Case {
    Bytes input;
    std::size_t inLength = 1;
    std::size_t outLength = 1;
    std::int64_t records = 0;  // asked for: may pass what the input holds
    platform::PipelineSettings settings;
};

Case randomCase(std::mt19937& rng)
{
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Case c;
    c.inLength = static_cast<std::size_t>(1 + below(9));
    c.outLength = static_cast<std::size_t>(1 + below(14));
    const int whole = below(80);
    // Now and then a record that the end of the input cuts short.
    const int cut = below(3) == 0 ? below(static_cast<int>(c.inLength)) : 0;
    c.input.resize(static_cast<std::size_t>(whole) * c.inLength + static_cast<std::size_t>(cut));
    for (unsigned char& b : c.input)
        b = static_cast<unsigned char>(below(256));
    // Mostly the records the input holds, sometimes fewer, sometimes more.
    c.records = below(4) == 0 ? below(whole + 1) : below(4) == 0 ? whole + below(5) : whole;
    c.settings.workers = static_cast<std::size_t>(1 + below(5));
    c.settings.blockBytes = static_cast<std::size_t>(1 + below(40));
    return c;
}

// Reads a few bytes at a time, as a pipe would give them.
platform::PipelineSource memorySource(const Bytes& bytes)
{
    return [&bytes](std::int64_t offset, unsigned char* out, std::size_t count) -> std::size_t {
        const auto at = static_cast<std::size_t>(offset);
        if (at >= bytes.size())
            return 0;
        const std::size_t n = std::min({count, bytes.size() - at, std::size_t{1} + at % 7});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, out);
        return n;
    };
}

enum class Fault { None, Stop, Transform, Write };

struct Outcome {
    Bytes file;
    platform::PlacedEnd end;
    std::vector<std::int64_t> takenFirst;  // the first record of each block taken, in order
    Bytes flags;                           // as the ordered stage got them
    std::string error;
    std::int64_t failAt = -1;              // the record the fault is at
    bool writesMet = false;                // two workers wrote at the same time
};

Outcome runCase(const Case& c, const std::string& path, Fault fault, std::int64_t at)
{
    Outcome outcome;
    outcome.failAt = at;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    const platform::PlacedForm form{c.inLength, c.outLength};
    const auto transform = [&](const PlacedBlock& block, unsigned char* out, unsigned char* flags, std::size_t) {
        if (block.first % 2 == 1)
            std::this_thread::yield();  // so that workers finish out of order
        for (std::size_t k = 0; k < block.records(); ++k) {
            const std::int64_t number = block.first + static_cast<std::int64_t>(k);
            if (fault == Fault::Transform && number == at)
                throw std::runtime_error("worker failed at " + std::to_string(number));
            const Bytes record = modelRecord(c.input, static_cast<std::size_t>(number) * c.inLength, c.inLength,
                                             c.outLength, number);
            std::copy(record.begin(), record.end(), out + k * c.outLength);
            flags[k] = flagOf(number);
        }
    };
    std::atomic<int> writing{0};
    const auto write = [&](std::span<const unsigned char> bytes, std::int64_t offset) {
        if (writing.fetch_add(1) != 0)
            outcome.writesMet = true;
        std::this_thread::yield();  // a slow write, so that the next worker comes while it lasts
        try {
            platform::writeFullyAt(fd, bytes.data(), bytes.size(), offset, path);
        } catch (...) {
            writing.fetch_sub(1);
            throw;
        }
        writing.fetch_sub(1);
    };
    const auto taken = [&](const PlacedBlock& block, std::span<const unsigned char> flags) -> std::size_t {
        outcome.takenFirst.push_back(block.first);
        for (std::size_t k = 0; k < flags.size(); ++k) {
            if (fault == Fault::Stop && block.first + static_cast<std::int64_t>(k) == at)
                return k;
            outcome.flags.push_back(flags[k]);
        }
        return flags.size();
    };
    try {
        // The write fails at record at: the file may hold the records before it.
        const std::optional<FileSizeLimit> limit =
            fault == Fault::Write ? std::optional<FileSizeLimit>(static_cast<rlim_t>(at) * c.outLength) : std::nullopt;
        outcome.end =
            platform::RunPlacedRecords(memorySource(c.input), 0, c.records, form, transform, write, taken, c.settings);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    ::close(fd);
    outcome.file = [&] {
        TempDir reader;
        const std::string bytes = reader.read(path);
        return Bytes(bytes.begin(), bytes.end());
    }();
    return outcome;
}

// The records of the case the model says a run gives: first to up to end.
Bytes modelFile(const Case& c, std::int64_t end)
{
    Bytes file;
    for (std::int64_t n = 0; n < end; ++n) {
        const Bytes record = modelRecord(c.input, static_cast<std::size_t>(n) * c.inLength, c.inLength, c.outLength, n);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

class PlacedRecords : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(PlacedRecords, EveryRecordLandsInItsPlaceAndIsTakenOnceInOrder)
{
    std::mt19937 rng(Seed);
    for (int k = 0; k < Cases; ++k) {
        const Case c = randomCase(rng);
        const std::int64_t held = static_cast<std::int64_t>(c.input.size() / c.inLength);
        const std::int64_t expected = std::min(c.records, held);
        SCOPED_TRACE("seed " + std::to_string(Seed) + " case " + std::to_string(k) + ": " +
                     std::to_string(c.records) + " of " + std::to_string(held) + " records of " +
                     std::to_string(c.inLength) + " -> " + std::to_string(c.outLength) + ", workers " +
                     std::to_string(c.settings.workers) + ", block " + std::to_string(c.settings.blockBytes));
        const Outcome run = runCase(c, dir.file("out"), Fault::None, -1);
        ASSERT_EQ(run.error, "");
        EXPECT_FALSE(run.writesMet);
        EXPECT_FALSE(run.end.stopped);
        EXPECT_EQ(run.end.records, expected);
        EXPECT_EQ(run.file, modelFile(c, expected));
        Bytes flags;
        for (std::int64_t n = 0; n < expected; ++n)
            flags.push_back(flagOf(n));
        EXPECT_EQ(run.flags, flags);
        // Blocks in record order, each starting where the one before ended.
        for (std::size_t b = 1; b < run.takenFirst.size(); ++b)
            EXPECT_LT(run.takenFirst[b - 1], run.takenFirst[b]);
    }
}

TEST_F(PlacedRecords, AStopOrAFailureEndsTheRunWithTheRecordsBeforeIt)
{
    std::mt19937 rng(Seed + 1);
    const Fault faults[] = {Fault::Stop, Fault::Transform, Fault::Write};
    for (int k = 0; k < Cases; ++k) {
        Case c = randomCase(rng);
        const std::int64_t held = std::min(c.records, static_cast<std::int64_t>(c.input.size() / c.inLength));
        if (held == 0)
            continue;
        const Fault fault = faults[k % 3];
        const std::int64_t at = std::uniform_int_distribution<std::int64_t>(0, held - 1)(rng);
        SCOPED_TRACE("seed " + std::to_string(Seed + 1) + " case " + std::to_string(k) + ": fault " +
                     std::to_string(static_cast<int>(fault)) + " at record " + std::to_string(at) + " of " +
                     std::to_string(held) + ", workers " + std::to_string(c.settings.workers) + ", block " +
                     std::to_string(c.settings.blockBytes));
        const Outcome run = runCase(c, dir.file("out"), fault, at);
        EXPECT_FALSE(run.writesMet);
        // The ordered stage took nothing at or after the fault's record, and
        // every block it took came whole before it.
        const auto takenRecords = static_cast<std::int64_t>(run.flags.size());
        EXPECT_LE(takenRecords, at);
        if (fault == Fault::Stop) {
            EXPECT_EQ(run.error, "");
            EXPECT_TRUE(run.end.stopped);
            EXPECT_EQ(run.end.records, at);
            EXPECT_EQ(takenRecords, at);
        } else if (fault == Fault::Transform) {
            EXPECT_EQ(run.error, "worker failed at " + std::to_string(at));
        } else {
            EXPECT_NE(run.error, "");
        }
        // Whatever the file holds before the fault is the model's.
        const Bytes before = modelFile(c, at);
        ASSERT_GE(run.file.size(), takenRecords * c.outLength);
        const auto takenBytes = takenRecords * static_cast<std::ptrdiff_t>(c.outLength);
        EXPECT_TRUE(std::equal(run.file.begin(), run.file.begin() + takenBytes, before.begin()));
        if (fault == Fault::Write) {
            EXPECT_LE(run.file.size(), at * c.outLength);
        }
    }
}

TEST(PlacedWrite, AFullFileSaysSoWithItsName)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Bytes bytes(100, 'x');
    try {
        platform::writeFullyAt(fd, bytes.data(), bytes.size(), 0, "AUS.DAT");
        ADD_FAILURE() << "writing into a full device succeeded";
    } catch (const platform::IoError& error) {
        EXPECT_EQ(error.errnoValue(), ENOSPC);
        EXPECT_EQ(error.fileName(), "AUS.DAT");
    }
    ::close(fd);
}

} // namespace
