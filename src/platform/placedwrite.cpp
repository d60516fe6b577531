#include "platform/placedwrite.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <unistd.h>

#include "platform/errors.h"
#include "platform/stopping.h"

namespace platform {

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
    std::mutex writing;
    // What a block becomes: its records' output, then their flags.
    const BlockTransform convert = [&](const PipelineBlock& piece, std::vector<unsigned char>& out,
                                       std::size_t worker) {
        const PlacedBlock block = blockOf(piece);
        const std::size_t bytes = block.records() * outLength;
        out.resize(bytes + block.records());
        transform(block, out.data(), out.data() + bytes, worker);
        const std::lock_guard oneAtATime(writing);
        write(std::span<const unsigned char>(out.data(), bytes), block.first * static_cast<std::int64_t>(outLength));
    };
    std::stop_source stop;
    PlacedEnd end;
    const BlockWriter inOrder = [&](const PipelineBlock& piece, std::span<const unsigned char> out) {
        const PlacedBlock block = blockOf(piece);
        const std::size_t took = taken(block, out.last(block.records()));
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
        // A block waits for nothing once it is written: one more than the
        // workers keeps them busy, one more again lets the reader read ahead.
        pipeline.blocksInFlight = std::max<std::size_t>(settings.workers, 1) + 2;
    }
    RunOrderedPipeline(source, start, stopAt, fixedRecordCut(inLength), convert, inOrder, pipeline, stop.get_token());
    return end;
}

} // namespace platform
