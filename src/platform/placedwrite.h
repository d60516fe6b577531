#pragma once
// Fixed records whose output has a known place: record k of the input
// becomes outLength bytes at k * outLength of the output, so that several
// threads can each convert their blocks and write them there (pwrite), with
// no block waiting for the ones before it to be written. What must happen in
// record order (counting, checks, the display) still happens in order, on
// the calling thread, block by block, after the block is written.
//
//   platform::PlacedForm form{80, 82};
//   platform::RunPlacedRecords(
//       platform::fileSource(file), 0, records, form,
//       [&](const platform::PlacedBlock& block, unsigned char* out, unsigned char* flags, std::size_t worker) {
//           ... // block.records() records of form.outLength bytes each into out, a flag byte each; a worker thread
//       },
//       [&](std::span<const unsigned char> bytes, std::int64_t offset) { platform::writeFullyAt(fd, ...); },
//       [&](const platform::PlacedBlock& block, std::span<const unsigned char> flags) {
//           ... // in record order on the calling thread; returns how many records it took
//       },
//       settings);
//
// Built on the ordered pipeline: a failure in any stage ends the run with the
// blocks before the failing one taken, none after it, and throws it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/orderedpipeline.h"

namespace platform {

// Writes all count bytes at offset of fd, whatever the descriptor's own
// position (which it leaves alone); safe from several threads at once.
// Throws IoError naming name: ENOSPC when the system takes no more bytes.
void writeFullyAt(int fd, const void* bytes, std::size_t count, std::int64_t offset, const std::string& name);

struct PlacedForm {
    std::size_t inLength = 1;   // bytes of a record in the input
    std::size_t outLength = 1;  // bytes it becomes in the output
};

// Whole records of the input.
struct PlacedBlock {
    std::int64_t first = 0;  // the number of its first record, from 0 at the run's start
    std::span<const unsigned char> input;
    std::size_t inLength = 1;
    [[nodiscard]] std::size_t records() const { return input.size() / inLength; }
};

// Makes what the block's records become: records() * outLength bytes into
// out and one byte a record into flags, which the ordered stage gets (0: it
// has nothing to do with that record). On a worker thread.
using PlacedTransform =
    std::function<void(const PlacedBlock& block, unsigned char* out, unsigned char* flags, std::size_t worker)>;
// Writes bytes at offset of the output; on worker threads, one at a time,
// in the order the blocks are done.
using PlacedWrite = std::function<void(std::span<const unsigned char> bytes, std::int64_t offset)>;
// Takes a written block after every block before it, on the calling thread.
// Returns how many of its records it took: fewer than all stops the run.
using PlacedTaken = std::function<std::size_t(const PlacedBlock& block, std::span<const unsigned char> flags)>;

struct PlacedEnd {
    std::int64_t records = 0;  // taken by the ordered stage, from the first on
    bool stopped = false;      // the ordered stage took fewer than a block held
};

// Runs records records of form.inLength bytes from start of source through
// transform, write and taken. Fewer are taken when the source ends before
// them (a record cut short by the end is left alone).
PlacedEnd RunPlacedRecords(const PipelineSource& source, std::int64_t start, std::int64_t records,
                           const PlacedForm& form, const PlacedTransform& transform, const PlacedWrite& write,
                           const PlacedTaken& taken, const PipelineSettings& settings = {});

} // namespace platform
