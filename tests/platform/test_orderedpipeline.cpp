// The ordered pipeline on random small inputs against a plain record-by-record
// model: every record comes out once, in input order, whatever the block size
// and the number of workers; a failure in any stage or a stop request ends it
// with what one thread would have written, and no thread left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/orderedpipeline.h"

namespace {

using Bytes = std::vector<unsigned char>;
using platform::PipelineBlock;
using platform::PipelineEnd;
using platform::PipelineSettings;
using platform::RecordCut;

// A fixed seed repeats the same trials on each run, so a failing one can be found again.
constexpr unsigned Seed = 20261225;
constexpr unsigned char Delimiter = '\n';
// A delimited record ends after this many bytes when no delimiter comes earlier.
constexpr std::size_t Window = 24;

// randomInput casts a number from 0 to 3 to this type, so the values must stay consecutive from
// zero and its bound must grow with them.
enum class Form { Fixed, Delimited, Descriptor, Index };

const char* formName(Form form)
{
    switch (form) {
    case Form::Fixed:
        return "fixed";
    case Form::Delimited:
        return "delimited";
    case Form::Descriptor:
        return "descriptor words";
    case Form::Index:
        return "record ends";
    }
    return "?";
}

// A record form with a model of how its records follow one another.
struct Records {
    Form form = Form::Fixed;
    std::size_t length = 7;           // fixed records
    // Offsets in the whole input, ascending, each one past the last byte of its record: {3, 7}
    // ends records at bytes 2 and 6. What follows the last entry is one more record.
    std::vector<std::int64_t> ends;   // the index form's record ends

    // The length of the record at bytes[from], the last one taking what is left.
    [[nodiscard]] std::size_t recordAt(const Bytes& bytes, std::size_t from, std::int64_t offset) const
    {
        // from must lie within bytes; converted never calls this at the end.
        const std::size_t left = bytes.size() - from;
        switch (form) {
        case Form::Fixed:
            return std::min(length, left);
        case Form::Delimited:
            // The delimiter belongs to the record it ends, hence k + 1: a delimiter at k = 2 makes
            // a record of 3 bytes.
            for (std::size_t k = 0; k < std::min(left, Window); ++k)
                if (bytes[from + k] == Delimiter)
                    return k + 1;
            return std::min(left, Window);
        case Form::Descriptor:
            // The first two bytes, high byte first, give the length including the four bytes of
            // the descriptor itself: 0, 6 is a record of 6 with 2 bytes of data. A rest shorter
            // than a descriptor is taken whole. The word must not be zero, or converted would
            // stand still; randomInput writes at least 4.
            return left < 4 ? left : std::min<std::size_t>(left, std::size_t{bytes[from]} << 8 | bytes[from + 1]);
        case Form::Index:
            // The first end beyond the current position closes the record. Ends count from the
            // start of the input and from counts within bytes, so offset is taken off: with offset
            // 5, from 0 and end 7 the length is 2.
            for (const std::int64_t end : ends)
                if (end > offset + static_cast<std::int64_t>(from))
                    return std::min(left, static_cast<std::size_t>(end - offset) - from);
            return left;
        }
        return left;
    }

    // Each record of bytes (input from offset on) as its length and its bytes reversed.
    [[nodiscard]] Bytes converted(const Bytes& bytes, std::int64_t offset) const
    {
        // Length and reversal both depend on where a record starts and ends, so a record split
        // between two blocks or joined to its neighbour changes the output. The length fits one
        // byte, as randomInput makes no record longer than 33.
        Bytes out;
        for (std::size_t from = 0; from < bytes.size();) {
            const std::size_t length = recordAt(bytes, from, offset);
            out.push_back(static_cast<unsigned char>(length));
            // Counted from the back, a record starts at its last byte: with 10 bytes, from 2 and
            // length 3, the range runs from rbegin + 5 to rbegin + 8 and gives bytes 4, 3, 2.
            out.insert(out.end(), bytes.rbegin() + static_cast<std::ptrdiff_t>(bytes.size() - from - length),
                       bytes.rbegin() + static_cast<std::ptrdiff_t>(bytes.size() - from));
            from += length;
        }
        return out;
    }

    // The pipeline's own rule for the same form. It has to agree with recordAt, which is written
    // separately so that the tests compare two independent answers.
    [[nodiscard]] RecordCut cut() const
    {
        switch (form) {
        case Form::Fixed:
            return platform::fixedRecordCut(length);
        case Form::Delimited:
            return platform::delimitedRecordCut(Delimiter, Window);
        case Form::Descriptor:
            return platform::descriptorWordCut();
        case Form::Index:
            return platform::recordEndCut(ends);
        }
        return {};
    }
};

struct Input {
    Records records;
    Bytes bytes;
};

Input randomInput(std::mt19937& rng)
{
    // Gives 0 to n - 1, so n must be at least 1.
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Input input;
    input.records.form = static_cast<Form>(below(4));
    // From 1 to 12: a fixed length of zero would never get through the input.
    input.records.length = static_cast<std::size_t>(1 + below(12));
    // Zero is possible, so empty inputs are tried as well.
    const int count = below(60);
    for (int r = 0; r < count; ++r) {
        const int length = below(30);
        switch (input.records.form) {
        case Form::Fixed:
        case Form::Delimited:
            // These forms need no structure in the bytes. With one delimiter in eight bytes on
            // average, most records end early, yet some stretches are long enough to be cut at the
            // window.
            for (int k = 0; k < length; ++k)
                input.bytes.push_back(below(8) == 0 ? Delimiter : static_cast<unsigned char>('a' + below(26)));
            break;
        case Form::Descriptor:
            input.bytes.push_back(0);
            // At most 29 + 4 = 33, so the high byte of the length can stay zero.
            input.bytes.push_back(static_cast<unsigned char>(length + 4));
            input.bytes.push_back(0);
            input.bytes.push_back(0);
            for (int k = 0; k < length; ++k)
                input.bytes.push_back(static_cast<unsigned char>(below(256)));
            break;
        case Form::Index:
            // At least one byte per record keeps the ends strictly ascending.
            for (int k = 0; k < length + 1; ++k)
                input.bytes.push_back(static_cast<unsigned char>(below(256)));
            input.records.ends.push_back(static_cast<std::int64_t>(input.bytes.size()));
            break;
        }
    }
    if (input.records.form == Form::Index && !input.records.ends.empty())
        input.records.ends.pop_back();  // the last record ends the input
    return input;
}

// Reads a few bytes at a time, as a pipe would give them.
platform::PipelineSource memorySource(const Bytes& bytes)
{
    // The bytes are held by reference and must outlive the source.
    return [&bytes](std::int64_t offset, unsigned char* out, std::size_t count) -> std::size_t {
        const auto at = static_cast<std::size_t>(offset);
        if (at >= bytes.size())
            return 0;
        // The piece size depends on the offset alone, from 1 to 11 bytes: offset 12 gives at most
        // 2. A short read is therefore no sign of the end; only the 0 above is.
        const std::size_t n = std::min({count, bytes.size() - at, std::size_t{1} + at % 11});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, out);
        return n;
    };
}

// Some blocks take a while, so that workers finish out of order.
void shuffleTiming(const PipelineBlock& block)
{
    if (block.number % 3 == 1)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    else if (block.number % 3 == 2)
        std::this_thread::yield();
}

std::size_t threadsNow()
{
    // A sanitizer starts a helper thread of its own with the first thread:
    // a small run before the count makes it part of the baseline.
    static const bool warmedUp = [] {
        // The thread is joined at once, so it is gone before the count.
        std::jthread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    // Linux lists each thread of the process as one entry in this directory.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// What a run wrote, how it ended and what it threw.
struct Outcome {
    Bytes written;
    // Keeps this value when the run throws, so it tells something only while error is empty.
    PipelineEnd end = PipelineEnd::Finished;
    std::string error;
};

enum class Stage { None, Source, Transform, Writer };

struct Failure {
    Stage stage = Stage::None;
    std::int64_t at = 0;  // a block number, or a source offset
};

// Runs the pipeline once with the model as its transform and turns an exception into text, so that
// two runs can be compared field by field. Without a failure argument nothing is made to break.
Outcome runWith(const Input& input, const PipelineSettings& settings, Failure failure = {})
{
    const Records& records = input.records;
    const platform::PipelineSource plain = memorySource(input.bytes);
    const platform::PipelineSource source = [&](std::int64_t offset, unsigned char* out, std::size_t count) {
        // Breaks as soon as a request reaches beyond the chosen offset, even if the read would
        // have returned less: at 10, a request for 4 bytes from offset 8 fails.
        if (failure.stage == Stage::Source && offset + static_cast<std::int64_t>(count) > failure.at)
            throw std::runtime_error("source broke");
        return plain(offset, out, count);
    };
    Outcome outcome;
    const auto transform = [&](const PipelineBlock& block, Bytes& out, std::size_t) {
        shuffleTiming(block);
        // Every block at and after the failing one fails: the earliest is the one said.
        if (failure.stage == Stage::Transform && block.number >= failure.at)
            throw std::runtime_error("transform broke at block " + std::to_string(block.number));
        const Bytes bytes(block.bytes.begin(), block.bytes.end());
        // The offset lets the index form match its ends, which count from the start of the input,
        // with this block.
        out = records.converted(bytes, block.offset);
    };
    const auto write = [&](const PipelineBlock& block, std::span<const unsigned char> out) {
        // Throws before the block is added, so the output ends with the block before it.
        if (failure.stage == Stage::Writer && block.number == failure.at)
            throw std::runtime_error("writer broke at block " + std::to_string(block.number));
        // There is no lock here: the test relies on the write calls coming one after another.
        outcome.written.insert(outcome.written.end(), out.begin(), out.end());
    };
    try {
        outcome.end = platform::RunOrderedPipeline(source, 0, static_cast<std::int64_t>(input.bytes.size()),
                                                   records.cut(), transform, write, settings);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

PipelineSettings randomSettings(std::mt19937& rng)
{
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    PipelineSettings settings;
    settings.workers = static_cast<std::size_t>(1 + below(6));
    // With 1 to 90 bytes, a block is often smaller than a single record, which must still come out
    // whole.
    settings.blockBytes = static_cast<std::size_t>(1 + below(90));
    // The range starts at 0, so that value has to work as a setting too.
    settings.blocksInFlight = static_cast<std::size_t>(below(5));
    return settings;
}

std::string described(const Input& input, const PipelineSettings& settings)
{
    return std::string(formName(input.records.form)) + ", " + std::to_string(input.bytes.size()) + " bytes, " +
           std::to_string(settings.workers) + " workers, blocks of " + std::to_string(settings.blockBytes) + ", " +
           std::to_string(settings.blocksInFlight) + " in flight";
}

TEST(OrderedPipeline, EveryRecordComesOutOnceInInputOrder)
{
    std::mt19937 rng(Seed);
    // Taken before the first run; the same count at the end shows that the runs left no thread
    // behind.
    const std::size_t threadsBefore = threadsNow();
    for (int trial = 0; trial < 400; ++trial) {
        const Input input = randomInput(rng);
        const PipelineSettings settings = randomSettings(rng);
        // A copy to show that the run does not change its input.
        const Bytes unchanged = input.bytes;
        const Outcome outcome = runWith(input, settings);
        SCOPED_TRACE(described(input, settings));
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.end, PipelineEnd::Finished);
        // The model converts the whole input in one piece, so block borders must leave no trace in
        // the output.
        ASSERT_EQ(outcome.written, input.records.converted(input.bytes, 0));
        ASSERT_EQ(input.bytes, unchanged);
    }
    EXPECT_EQ(threadsNow(), threadsBefore);
}

TEST(OrderedPipeline, AFailureInAnyStageEndsItAsOneThreadWould)
{
    std::mt19937 rng(Seed + 1);
    const std::size_t threadsBefore = threadsNow();
    for (int trial = 0; trial < 300; ++trial) {
        const Input input = randomInput(rng);
        // An empty input has no offset at which the source could break, and the range for it below
        // would be invalid.
        if (input.bytes.empty())
            continue;
        PipelineSettings settings = randomSettings(rng);
        // Skips Stage::None: trials 0, 1 and 2 give Source, Transform and Writer, then it starts
        // again.
        const auto stage = static_cast<Stage>(1 + trial % 3);
        // For the source this is an offset inside the input, so the failure is certain to be met.
        // For the other stages it is a block number from 0 to 6, which a short input may never
        // reach; such a run simply finishes.
        const std::int64_t at = stage == Stage::Source
                                    ? std::uniform_int_distribution<std::int64_t>(
                                          0, static_cast<std::int64_t>(input.bytes.size()) - 1)(rng)
                                    : std::uniform_int_distribution<std::int64_t>(0, 6)(rng);
        const Failure failure{stage, at};
        const Outcome parallel = runWith(input, settings, failure);
        // The same run with one worker is the reference for both error and output; block size and
        // failure stay the same.
        settings.workers = 1;
        const Outcome serial = runWith(input, settings, failure);
        SCOPED_TRACE(described(input, settings) + ", failing stage " + std::to_string(trial % 3) + " at " +
                     std::to_string(at));
        EXPECT_EQ(parallel.error, serial.error);
        EXPECT_EQ(parallel.written, serial.written);
        const Bytes whole = input.records.converted(input.bytes, 0);
        // Checked first, because the comparison below reads as many bytes from whole as were
        // written.
        ASSERT_LE(parallel.written.size(), whole.size());
        EXPECT_TRUE(std::equal(parallel.written.begin(), parallel.written.end(), whole.begin()));
        if (stage == Stage::Source) {
            EXPECT_EQ(parallel.error, "source broke");
        } else if (!parallel.error.empty()) {
            // Later blocks fail too and may do so earlier in time, yet the error must name the
            // first failing block.
            EXPECT_NE(parallel.error.find("at block " + std::to_string(at)), std::string::npos) << parallel.error;
        }
    }
    EXPECT_EQ(threadsNow(), threadsBefore);
}

// An endless input: only the stop ends the run.
platform::PipelineSource endlessSource()
{
    return [](std::int64_t offset, unsigned char* out, std::size_t count) {
        // The whole request is filled and 0 is never returned, so the source gives no end of
        // input.
        for (std::size_t k = 0; k < count; ++k)
            out[k] = static_cast<unsigned char>((offset + static_cast<std::int64_t>(k)) % 251);
        return count;
    };
}

TEST(OrderedPipeline, AStopRequestEndsAnEndlessRun)
{
    constexpr std::int64_t Endless = std::numeric_limits<std::int64_t>::max();
    const std::size_t threadsBefore = threadsNow();
    struct Case {
        const char* name;
        bool fromWriter;  // else from another thread while the workers are busy
        std::size_t workers;
    };
    for (const Case& c : {Case{"writer, one worker", true, 1}, Case{"writer, four workers", true, 4},
                          Case{"other thread, one worker", false, 1}, Case{"other thread, five workers", false, 5}}) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        // Atomic because the stopper thread reads it while write counts it up. The two variables
        // below are touched in write and read again after the run has returned, so they can be
        // plain.
        std::atomic<std::int64_t> written{0};
        std::int64_t lastNumber = -1;
        bool inOrder = true;
        PipelineSettings settings;
        settings.workers = c.workers;
        // Not a multiple of the 80-byte records: 51 of them take 4080 bytes, so the size alone
        // does not end a block at a record.
        settings.blockBytes = 4096;
        const auto transform = [&](const PipelineBlock& block, Bytes& out, std::size_t) {
            if (!c.fromWriter)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            out.assign(block.bytes.begin(), block.bytes.end());
        };
        const auto write = [&](const PipelineBlock& block, std::span<const unsigned char>) {
            inOrder = inOrder && block.number == lastNumber + 1;
            lastNumber = block.number;
            // The stop comes from within the fifth write.
            if (++written == 5 && c.fromWriter)
                stop.request_stop();
        };
        std::jthread stopper;
        if (!c.fromWriter) {
            stopper = std::jthread([&] {
                // Waits until three blocks are out, so the stop hits a run in full progress and
                // not one about to start.
                while (written < 3)
                    std::this_thread::yield();
                stop.request_stop();
            });
        }
        const PipelineEnd end = platform::RunOrderedPipeline(endlessSource(), 0, Endless, platform::fixedRecordCut(80),
                                                             transform, write, settings, stop.get_token());
        // Assigning an empty jthread joins the old one, so it no longer uses the local variables
        // and is not counted by threadsNow at the end.
        stopper = {};
        EXPECT_EQ(end, PipelineEnd::Stopped);
        EXPECT_TRUE(inOrder);
        if (c.fromWriter) {
            // No further block may be written once the writer itself has asked for the stop, even
            // if other workers have some ready.
            EXPECT_EQ(written, 5);
        }
    }
    EXPECT_EQ(threadsNow(), threadsBefore);
}

TEST(OrderedPipeline, CutRulesFindTheLastWholeRecord)
{
    struct Case {
        const char* name;
        RecordCut cut;
        Bytes bytes;
        // Where bytes starts in the input; in this table just the record end cases use a value
        // other than 0.
        std::int64_t offset;
        // How many bytes from the start form whole records; the rest is an unfinished one.
        std::size_t whole;
    };
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // With a window of 3, abcdefg;h splits into abc, def and g; and leaves h, so 8 bytes are
    // whole. A descriptor word below 4 cannot cover its own descriptor: the cut stops before it
    // when whole records precede it, and takes all the bytes when it comes first. For the ends {3,
    // 7, 12, 20} and 10 bytes from offset 5, the last end inside is 12, and 12 - 5 = 7.
    const Case cases[] = {
        {"fixed, two and a half", platform::fixedRecordCut(4), text("abcdefghij"), 0, 8},
        {"fixed, exactly", platform::fixedRecordCut(5), text("abcdefghij"), 0, 10},
        {"delimited", platform::delimitedRecordCut(';', 8), text("ab;cd;efg"), 0, 6},
        {"delimited, a window without delimiter", platform::delimitedRecordCut(';', 3), text("abcdefg;h"), 0, 8},
        {"delimited, window then rest", platform::delimitedRecordCut(';', 3), text("abcde"), 0, 3},
        {"descriptor words", platform::descriptorWordCut(), Bytes{0, 6, 0, 0, 'a', 'b', 0, 5, 0, 0, 'c', 0, 9, 0}, 0,
         11},
        {"descriptor word that cannot hold, later", platform::descriptorWordCut(),
         Bytes{0, 5, 0, 0, 'a', 0, 2, 0, 0, 'x', 'y'}, 0, 5},
        {"descriptor word that cannot hold, first", platform::descriptorWordCut(), Bytes{0, 1, 0, 0, 'a', 'b'}, 0, 6},
        {"record ends", platform::recordEndCut({3, 7, 12, 20}), Bytes(10, 'x'), 5, 7},
        {"record ends, none inside", platform::recordEndCut({3, 30}), Bytes(10, 'x'), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cut.wholeRecords(c.bytes, c.offset), c.whole);
    }
    // The longest record is the widest gap between ends, counted from 0: 3, 4, 5 and 8.
    EXPECT_EQ(platform::recordEndCut({3, 7, 12, 20}).longest, 8u);
    // The largest length two bytes can state.
    EXPECT_EQ(platform::descriptorWordCut().longest, 0xFFFFu);
}

} // namespace
