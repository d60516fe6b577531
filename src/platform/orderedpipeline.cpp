/*
 * Runs a transformation over a long input on several threads and still writes the results in input
 * order. One reader thread cuts the input into blocks of whole records, workers transform them
 * side by side, and the thread calling run writes them by number. Blocks travel in a fixed set of
 * slots, so a slow writer holds the reader back and memory stays bounded by slots and block size.
 * One mutex guards slot states, queue, counters and failure; the buffers are used outside it by
 * whichever stage holds the slot. The cut functions at the top tell the reader how many leading
 * bytes form whole records.
 */
#include "platform/orderedpipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace platform {

RecordCut fixedRecordCut(std::size_t length)
{
    // A length of 0 would divide by zero in the cut.
    length = std::max<std::size_t>(length, 1);
    return {length, [length](std::span<const unsigned char> bytes, std::int64_t) {
                // Rounds down to whole records: 1000 bytes at length 300 give 900, and the other
                // 100 go to the next block.
                return bytes.size() / length * length;
            }};
}

// A record ends after its delimiter, or after window bytes when none is found in them. With window
// 4 and line feed as delimiter, "ab\ncdefgh" is cut after 3 bytes and again after "cdef", giving
// 7; "gh" is shorter than the window and waits for more input.
RecordCut delimitedRecordCut(unsigned char delimiter, std::size_t window)
{
    window = std::max<std::size_t>(window, 1);
    return {window, [delimiter, window](std::span<const unsigned char> bytes, std::int64_t) {
                std::size_t start = 0;
                while (start < bytes.size()) {
                    const std::size_t searched = std::min(window, bytes.size() - start);
                    const void* found = std::memchr(bytes.data() + start, delimiter, searched);
                    if (found)
                        start = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes.data()) + 1;
                    else if (searched == window)
                        start += window;
                    else
                        break;
                }
                return start;
            }};
}

// Each record starts with its own length, high byte first and counting the four-byte word itself:
// 00 08 stands for 8 bytes in all. Two bytes of length make 0xFFFF the longest record.
RecordCut descriptorWordCut()
{
    constexpr std::size_t WordLength = 4;
    return {0xFFFF, [](std::span<const unsigned char> bytes, std::int64_t) {
                std::size_t start = 0;
                while (start + WordLength <= bytes.size()) {
                    const std::size_t length = std::size_t{bytes[start]} << 8 | bytes[start + 1];
                    // Such a length cannot lead to a next record. The whole records before it go
                    // out first; the next block then starts at this word and takes all its bytes,
                    // so the reader still moves on.
                    if (length < WordLength)
                        return start > 0 ? start : bytes.size();
                    if (start + length > bytes.size())
                        break;
                    start += length;
                }
                return start;
            }};
}

// ends holds input offsets in ascending order, as the binary search needs; the first record is
// measured from offset 0.
RecordCut recordEndCut(std::vector<std::int64_t> ends)
{
    std::int64_t longest = 1;
    std::int64_t previous = 0;
    for (const std::int64_t end : ends) {
        longest = std::max(longest, end - previous);
        previous = end;
    }
    return {static_cast<std::size_t>(longest),
            [ends = std::move(ends)](std::span<const unsigned char> bytes, std::int64_t offset) -> std::size_t {
                const std::int64_t limit = offset + static_cast<std::int64_t>(bytes.size());
                // Finds the last record end inside the bytes. With ends 100, 250 and 400, offset
                // 100 and 200 bytes, the limit is 300, the end found is 250 and the cut 150.
                // Without an end past offset the answer is 0, which makes the reader enlarge the
                // block.
                const auto after = std::upper_bound(ends.begin(), ends.end(), limit);
                if (after == ends.begin() || *(after - 1) <= offset)
                    return 0;
                return static_cast<std::size_t>(*(after - 1) - offset);
            }};
}

namespace {

// Above every block number, so a plain comparison with m_failedAt also works while nothing has
// failed.
constexpr std::int64_t NoFailure = std::numeric_limits<std::int64_t>::max();

// A block buffer going round: the reader fills it, a worker transforms it,
// the writer writes it and gives it back.
struct Slot {
    // The state says who may touch the buffers: the reader in Reading, one worker in Working, the
    // writer in Done. It changes hands under the mutex.
    enum class State { Free, Reading, Filled, Working, Done };
    State state = State::Free;
    PipelineBlock block;
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
};

// Serves a single run. Source, cut, transform and writer are held by reference and must outlive
// it; source and cut are called on the reader thread only, the transform by several workers at
// once.
class Pipeline {
public:
    Pipeline(const PipelineSource& source, std::int64_t start, std::int64_t end, const RecordCut& cut,
             const BlockTransform& transform, const BlockWriter& write, const PipelineSettings& settings,
             std::stop_token stop);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    PipelineEnd run();

private:
    void readBlocks();
    // Fills slot with the next block from position on; false when it was the last.
    [[nodiscard]] bool fillBlock(Slot& slot, std::int64_t number);
    [[nodiscard]] std::size_t readUpTo(unsigned char* out, std::int64_t offset, std::size_t count) const;
    void work(std::size_t worker);
    // Writes the blocks in order; true when stopped.
    [[nodiscard]] bool writeBlocks();
    [[nodiscard]] Slot* doneSlot(std::int64_t number);
    void fail(std::int64_t number, std::exception_ptr error);
    void wakeAll();

    const PipelineSource& m_source;
    const RecordCut& m_cut;
    const BlockTransform& m_transform;
    const BlockWriter& m_write;
    std::stop_token m_stop;
    std::int64_t m_end;
    std::size_t m_workers;
    std::size_t m_capacity;

    // The reader's own: where the next block starts, and the bytes after the
    // last block's whole records, which the next block starts with.
    std::int64_t m_position;
    std::vector<unsigned char> m_carry;

    std::mutex m_mutex;
    // Each waits on its own, so that a block going on wakes only the stage
    // that takes it, not every thread of the pipeline.
    std::condition_variable_any m_slotFreed;    // the reader
    std::condition_variable_any m_blockFilled;  // the workers
    std::condition_variable_any m_blockDone;    // the writer
    // Never resized after construction, since m_filled and the stages hold pointers into it.
    std::vector<Slot> m_slots;
    std::deque<Slot*> m_filled;  // waiting for a worker, in input order
    std::int64_t m_produced = 0; // blocks the reader has made
    bool m_readerDone = false;
    bool m_quit = false;         // the writer has left: everyone ends
    std::int64_t m_failedAt = NoFailure;
    std::exception_ptr m_error;
    // Last, so that they are joined before anything they use goes.
    std::vector<std::jthread> m_threads;
};

// A block holds at least the cut's longest record, so growing is the exception. Without a given
// number of slots there are two per worker and two more: 4 workers get 10.
Pipeline::Pipeline(const PipelineSource& source, std::int64_t start, std::int64_t end, const RecordCut& cut,
                   const BlockTransform& transform, const BlockWriter& write, const PipelineSettings& settings,
                   std::stop_token stop)
    : m_source(source),
      m_cut(cut),
      m_transform(transform),
      m_write(write),
      m_stop(std::move(stop)),
      m_end(end),
      m_workers(std::max<std::size_t>(settings.workers, 1)),
      m_capacity(std::max({settings.blockBytes, cut.longest, std::size_t{1}})),
      m_position(start),
      m_slots(settings.blocksInFlight > 0 ? settings.blocksInFlight : m_workers * 2 + 2)
{
}

// Matters when run is left by an exception, say when a thread cannot be started: the threads
// already running must be told to end, or joining them would wait for ever.
Pipeline::~Pipeline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    wakeAll();
}

PipelineEnd Pipeline::run()
{
    m_threads.emplace_back([this] { readBlocks(); });
    for (std::size_t worker = 0; worker < m_workers; ++worker)
        m_threads.emplace_back([this, worker] { work(worker); });
    const bool stopped = writeBlocks();
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so that no thread can test its condition, miss the flag and go to
        // sleep after the wake-up.
        m_quit = true;
    }
    wakeAll();
    m_threads.clear();  // joins them
    // A stop outranks a failure: an error stored meanwhile is not thrown.
    if (stopped)
        return PipelineEnd::Stopped;
    if (m_error)
        std::rethrow_exception(m_error);
    return PipelineEnd::Finished;
}

void Pipeline::wakeAll()
{
    m_slotFreed.notify_all();
    m_blockFilled.notify_all();
    m_blockDone.notify_all();
}

void Pipeline::fail(std::int64_t number, std::exception_ptr error)
{
    {
        const std::lock_guard lock(m_mutex);
        // The failure earliest in the input wins, whichever thread reports first. If block 5 fails
        // and then block 3, blocks 0 to 2 are written and the error of block 3 is thrown.
        if (number < m_failedAt) {
            m_failedAt = number;
            m_error = std::move(error);
        }
    }
    wakeAll();
}

void Pipeline::readBlocks()
{
    for (std::int64_t number = 0;; ++number) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(m_mutex);
            const auto free = [&] {
                return std::find_if(m_slots.begin(), m_slots.end(),
                                    [](const Slot& s) { return s.state == Slot::State::Free; });
            };
            // The stop token ends the wait as well, whatever the condition says, so the reasons to
            // leave are tested again below.
            m_slotFreed.wait(lock, m_stop, [&] { return m_quit || m_failedAt != NoFailure || free() != m_slots.end(); });
            if (m_quit || m_failedAt != NoFailure || m_stop.stop_requested())
                break;
            slot = &*free();
            slot->state = Slot::State::Reading;
        }
        // Stays true when fillBlock throws, which ends the loop after the failure is recorded.
        bool last = true;
        try {
            last = fillBlock(*slot, number);
        } catch (...) {
            fail(number, std::current_exception());
        }
        {
            const std::lock_guard lock(m_mutex);
            // An empty block comes from an input that ended just before it, or from a failed read.
            // After a failure the block can be dropped, as any failed number is no higher than
            // this one.
            if (slot->block.bytes.empty() || m_failedAt != NoFailure) {
                slot->state = Slot::State::Free;
            } else {
                slot->state = Slot::State::Filled;
                m_filled.push_back(slot);
                m_produced = number + 1;
            }
        }
        m_blockFilled.notify_one();
        if (last)
            break;
    }
    {
        const std::lock_guard lock(m_mutex);
        // Set after the last block is queued. Workers still empty the queue, and the writer now
        // knows that m_produced is final.
        m_readerDone = true;
    }
    wakeAll();
}

std::size_t Pipeline::readUpTo(unsigned char* out, std::int64_t offset, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = m_source(offset + static_cast<std::int64_t>(done), out + done, count - done);
        // The source may return fewer bytes than asked; 0 is taken as the end of the input.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Starts with the carried bytes, reads up to the target and cuts after the last whole record. The
// remainder becomes the carry, and m_position moves on by what the block took.
bool Pipeline::fillBlock(Slot& slot, std::int64_t number)
{
    slot.block = {number, m_position, {}};
    std::size_t length = m_carry.size();
    std::size_t target = std::max(m_capacity, length);
    if (slot.input.size() < target)
        slot.input.resize(target);
    std::copy(m_carry.begin(), m_carry.end(), slot.input.begin());
    for (;;) {
        const std::int64_t readFrom = m_position + static_cast<std::int64_t>(length);
        // Never reads past m_end; with m_end at or before readFrom nothing is wanted and the input
        // counts as ended.
        const auto wanted = static_cast<std::size_t>(
            std::clamp<std::int64_t>(m_end - readFrom, 0, static_cast<std::int64_t>(target - length)));
        const std::size_t got = readUpTo(slot.input.data() + length, readFrom, wanted);
        length += got;
        const bool inputEnded = got < wanted || readFrom + static_cast<std::int64_t>(got) >= m_end;
        const std::span<const unsigned char> bytes(slot.input.data(), length);
        // At the end of the input the rest goes out uncut, even an incomplete record, since no
        // later block could complete it.
        const std::size_t whole = inputEnded ? length : m_cut.wholeRecords(bytes, m_position);
        // A cut beyond the bytes read would put a span past the buffer.
        if (whole > length)
            throw std::length_error("record cut past the block at input offset " + std::to_string(m_position));
        if (whole > 0 || inputEnded) {
            // Copied out, because this slot moves on to a worker while the next block is filled in
            // another one.
            m_carry.assign(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end());
            slot.block.bytes = bytes.first(whole);
            m_position += static_cast<std::int64_t>(whole);
            return inputEnded;
        }
        // A record longer than the cut's longest: the block grows until it holds it.
        target = length * 2;
        // May move the buffer, so the span over it is made anew on each pass.
        slot.input.resize(target);
    }
}

void Pipeline::work(std::size_t worker)
{
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_blockFilled.wait(lock, m_stop, [&] { return m_quit || m_readerDone || !m_filled.empty(); });
            // An empty queue after the wait means that the reader is done; blocks still queued are
            // worked off before a worker leaves.
            if (m_quit || m_stop.stop_requested() || m_filled.empty())
                return;
            slot = m_filled.front();
            m_filled.pop_front();
            // What comes after a failed block is never written.
            slot->state = slot->block.number > m_failedAt ? Slot::State::Free : Slot::State::Working;
        }
        if (slot->state == Slot::State::Working) {
            slot->output.clear();
            try {
                // Runs without the mutex. The worker number lets the transform keep state of its
                // own for each thread.
                m_transform(slot->block, slot->output, worker);
            } catch (...) {
                // Recorded before the slot turns Done, so the writer sees the failure first and
                // never writes this output.
                fail(slot->block.number, std::current_exception());
            }
            const std::lock_guard lock(m_mutex);
            slot->state = Slot::State::Done;
        }
        m_blockDone.notify_one();
        m_slotFreed.notify_one();
    }
}

// Called with the mutex held. Workers finish in any order, so the block wanted next may sit in any
// slot.
Slot* Pipeline::doneSlot(std::int64_t number)
{
    for (Slot& slot : m_slots) {
        if (slot.state == Slot::State::Done && slot.block.number == number)
            return &slot;
    }
    return nullptr;
}

bool Pipeline::writeBlocks()
{
    for (std::int64_t next = 0;; ++next) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(m_mutex);
            // Ends the writing at the first failed block or after the last block made. Blocks
            // before a failure are still waited for and written.
            const auto over = [&] { return next >= m_failedAt || (m_readerDone && next >= m_produced); };
            m_blockDone.wait(lock, m_stop, [&] { return over() || (slot = doneSlot(next)) != nullptr; });
            if (m_stop.stop_requested())
                return true;
            if (over())
                return false;
        }
        try {
            // Written outside the mutex, so a slow output does not hold up the other stages. The
            // slot stays Done meanwhile and nobody else takes it.
            m_write(slot->block, slot->output);
        } catch (...) {
            fail(next, std::current_exception());
            return false;
        }
        {
            const std::lock_guard lock(m_mutex);
            // Freed only after the write, because the block's bytes and output live in the slot's
            // buffers.
            slot->state = Slot::State::Free;
        }
        m_slotFreed.notify_one();
    }
}

} // namespace

// Blocks the caller until all threads are joined, so the references handed in are not used
// afterwards. The first failure by block number is thrown from here.
PipelineEnd RunOrderedPipeline(const PipelineSource& source, std::int64_t start, std::int64_t end,
                               const RecordCut& cut, const BlockTransform& transform, const BlockWriter& write,
                               const PipelineSettings& settings, std::stop_token stop)
{
    Pipeline pipeline(source, start, end, cut, transform, write, settings, std::move(stop));
    return pipeline.run();
}

} // namespace platform
