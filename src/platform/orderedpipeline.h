#pragma once
// The ordered block pipeline: one reader cuts the input into blocks of whole
// records, N workers transform blocks at the same time, and one writer takes
// the results in input order. A bounded number of block buffers goes round, so
// memory stays the same however long the input is: about
// blocksInFlight * (blockBytes + the largest transformed block).
//
//   platform::PipelineSettings settings;
//   settings.workers = 4;
//   platform::RunOrderedPipeline(
//       platform::fileSource(file), 0, file.size(), platform::fixedRecordCut(80),
//       [&](const platform::PipelineBlock& block, std::vector<unsigned char>& out, std::size_t worker) {
//           ... // append the block's converted records to out; runs on a worker thread
//       },
//       [&](const platform::PipelineBlock& block, std::span<const unsigned char> out) {
//           ... // write out; runs on the calling thread, block by block in input order
//       },
//       settings, stopSource.get_token());
//
// The transform must be safe to call from several threads at once for
// different blocks (worker, from 0 to workers - 1, names the calling worker,
// for state kept per worker). Blocks hold whole records only: the cut rule
// says where they end.
//
// A failure in any stage (the source, the cut rule, a transform or the
// writer throwing) stops the whole pipeline: the blocks before the failing
// one are still transformed and written, none after it, so that what was
// written and the error thrown are those of a run on one thread. A stop
// request ends it at the next block, without waiting for the blocks in
// flight. No thread is left running when RunOrderedPipeline returns or throws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

namespace platform {

// Where the whole records at the front of a run of bytes end.
struct RecordCut {
    // A block of at least this many bytes holds one whole record or more.
    std::size_t longest = 1;
    // bytes start at a record's start, at offset in the input, and more input
    // follows them. Returns how many of them are whole records, never more
    // than all; 0 (a record longer than `longest`) makes the block grow until
    // it holds a whole record.
    std::function<std::size_t(std::span<const unsigned char> bytes, std::int64_t offset)> wholeRecords;
};

// Records of length bytes each; a short last record ends the input.
[[nodiscard]] RecordCut fixedRecordCut(std::size_t length);
// Records ending in delimiter, or after window bytes without one (as the
// record walker takes them).
[[nodiscard]] RecordCut delimitedRecordCut(unsigned char delimiter, std::size_t window);
// Records after a 4-byte descriptor word whose first two bytes hold the
// record's length, the word included, big-endian. A word that cannot hold
// (a length below 4) ends the block before it, and starts the next block,
// which then takes all the bytes there are: the transform meets the word at
// its block's start.
[[nodiscard]] RecordCut descriptorWordCut();
// Records whose ends are known already (from a walk over descriptor words,
// say): ends holds input offsets, ascending; the last record ends the input.
// A block holds at least the longest record between two ends.
[[nodiscard]] RecordCut recordEndCut(std::vector<std::int64_t> ends);

// One block: whole records of the input.
struct PipelineBlock {
    std::int64_t number = 0;  // from 0, in input order
    std::int64_t offset = 0;  // of its first byte in the input
    std::span<const unsigned char> bytes;
};

struct PipelineSettings {
    std::size_t workers = 1;                     // at least 1
    std::size_t blockBytes = std::size_t{1} << 20;  // input bytes of a block (more for a longer record)
    std::size_t blocksInFlight = 0;              // buffers going round; 0 for workers * 2 + 2
};

// Reads up to count bytes at offset into out and returns how many; 0 only at
// the end of the input. May throw.
using PipelineSource = std::function<std::size_t(std::int64_t offset, unsigned char* out, std::size_t count)>;
// Appends what block becomes to out (empty when called).
using BlockTransform =
    std::function<void(const PipelineBlock& block, std::vector<unsigned char>& out, std::size_t worker)>;
// Takes what block became.
using BlockWriter = std::function<void(const PipelineBlock& block, std::span<const unsigned char> out)>;

enum class PipelineEnd { Finished, Stopped };

// Runs source's bytes from start up to end (or to where the source ends
// before it) through transform and write. Finished when every block was
// written, Stopped when stop was requested first; throws the failure of the
// earliest block that failed.
PipelineEnd RunOrderedPipeline(const PipelineSource& source, std::int64_t start, std::int64_t end,
                               const RecordCut& cut, const BlockTransform& transform, const BlockWriter& write,
                               const PipelineSettings& settings = {}, std::stop_token stop = {});

} // namespace platform
