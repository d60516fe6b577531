#include "platform/placedwrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/errors.h"
#include "platform/stopping.h"

namespace platform {

namespace {

// The turn to write, taken by one worker at a time. The worker next in line
// waits awake, so that the turn passes on the moment the write before ends:
// waking a sleeping thread costs tens of microseconds on a virtual machine,
// a pause of the file's only writer after every block. The others sleep until
// they are next. Meets BasicLockable.
class WriteTurns {
public:
    void lock()
    {
        if (!m_held.exchange(true, std::memory_order_acquire))
            return;
        std::unique_lock waiting(m_mutex);
        m_changed.wait(waiting, [&] { return !m_next; });
        m_next = true;
        waiting.unlock();
        while (m_held.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
        waiting.lock();
        m_next = false;
        waiting.unlock();
        m_changed.notify_one();
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_next = false;  // a worker waits awake for the turn
};

// What a worker converts a block into before writing it: its own, so that
// the bytes are still in its cache when the system copies them, and kept
// from block to block, never cleared.
struct WorkerBuffer {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity = 0;

    unsigned char* room(std::size_t count)
    {
        if (capacity < count) {
            bytes = std::make_unique_for_overwrite<unsigned char[]>(count);
            capacity = count;
        }
        return bytes.get();
    }
};

} // namespace

void writeFullyAt(int fd, const void* bytes, std::size_t count, std::int64_t offset, const std::string& name)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
        if (n < 0) {
            // Only a stop ends a write the signal interrupted.
            if (errno == EINTR && !stopRequested())
                continue;
            throw IoError(name, errno);
        }
        if (n == 0)
            throw IoError(name, ENOSPC);
        data += n;
        offset += n;
        count -= static_cast<std::size_t>(n);
    }
}

PlacedEnd RunPlacedRecords(const PipelineSource& source, std::int64_t start, std::int64_t records,
                           const PlacedForm& form, const PlacedTransform& transform, const PlacedWrite& write,
                           const PlacedTaken& taken, const PipelineSettings& settings)
{
    const std::size_t inLength = std::max<std::size_t>(form.inLength, 1);
    const std::size_t outLength = form.outLength;
    const auto blockOf = [&](const PipelineBlock& block) {
        // The input may end inside a record: the block then holds its start, which stays unconverted.
        const std::span<const unsigned char> whole = block.bytes.first(block.bytes.size() / inLength * inLength);
        return PlacedBlock{(block.offset - start) / static_cast<std::int64_t>(inLength), whole, inLength};
    };
    // Linux holds a file's inode lock through each buffered write (ext4,
    // tmpfs, XFS alike): writes made at once only spin on it in the kernel.
    // So the workers write one at a time, in whatever order their blocks
    // are done, and convert the next block meanwhile.
    WriteTurns writing;
    std::vector<WorkerBuffer> buffers(std::max<std::size_t>(settings.workers, 1));
    // The block's records go into the worker's buffer and are written from
    // there; what goes on in order is their flags.
    const BlockTransform convert = [&](const PipelineBlock& piece, std::vector<unsigned char>& flags,
                                       std::size_t worker) {
        const PlacedBlock block = blockOf(piece);
        const std::size_t bytes = block.records() * outLength;
        unsigned char* out = buffers[worker].room(bytes);
        flags.resize(block.records());
        transform(block, out, flags.data(), worker);
        const std::lock_guard oneAtATime(writing);
        write(std::span<const unsigned char>(out, bytes), block.first * static_cast<std::int64_t>(outLength));
    };
    std::stop_source stop;
    PlacedEnd end;
    const BlockWriter inOrder = [&](const PipelineBlock& piece, std::span<const unsigned char> flags) {
        const PlacedBlock block = blockOf(piece);
        const std::size_t took = taken(block, flags);
        end.records += static_cast<std::int64_t>(std::min(took, block.records()));
        if (took < block.records()) {
            end.stopped = true;
            stop.request_stop();
        }
    };
    if (records <= 0)
        return end;
    const std::int64_t stopAt = start + records * static_cast<std::int64_t>(inLength);
    PipelineSettings pipeline = settings;
    if (pipeline.blocksInFlight == 0) {
        // A block waits for nothing once it is written, but for the turn to
        // write it: twice the workers keep one ready for every turn while
        // the reader reads ahead and the blocks before wait to be taken.
        pipeline.blocksInFlight = 2 * std::max<std::size_t>(settings.workers, 1) + 2;
    }
    RunOrderedPipeline(source, start, stopAt, fixedRecordCut(inLength), convert, inOrder, pipeline, stop.get_token());
    return end;
}

} // namespace platform
