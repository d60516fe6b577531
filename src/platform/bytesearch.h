#pragma once
// Finding record delimiters in file bytes, and the one walk of a file record
// by record that the scans and the conversion share. A compare of 64 bytes
// at once gives a bit mask of every place the byte stands, and the walk goes
// from set bit to set bit. The scans of whole files spend their time here.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bytefile.h"
#include "platform/charsets.h"

namespace platform {

inline constexpr std::size_t MaskWordSize = 64;
inline constexpr unsigned char WalkCarriageReturn = 0x0D;

// Bit i is set where word[i] is byte, for the first length bytes (at most 64).
[[nodiscard]] inline std::uint64_t partialWordMask(const unsigned char* word, std::size_t length,
                                                   unsigned char byte)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < length; ++i)
        bits |= std::uint64_t{word[i] == byte} << i;
    return bits;
}

// The same for a whole word: all 64 bytes from word on must be readable.
[[nodiscard]] inline std::uint64_t wordMask(const unsigned char* word, unsigned char byte)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
    const auto part = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word + at));
        return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))};
    };
    return part(0) | part(16) << 16 | part(32) << 32 | part(48) << 48;
#else
    return partialWordMask(word, MaskWordSize, byte);
#endif
}

// How the masks of many words are computed: byte by byte, 16 or 32 bytes at
// once. All give the same masks; the fastest the processor has is the default.
enum class SearchLevel { Plain, Sse2, Avx2 };

// The fastest level this processor runs.
[[nodiscard]] SearchLevel bestSearchLevel();
// Whether this processor runs level.
[[nodiscard]] bool searchLevelRuns(SearchLevel level);

// masks[w] := the mask of byte in the 64 bytes from bytes + 64 * w, for w
// below words. All 64 * words bytes must be readable.
void delimiterMasks(SearchLevel level, const unsigned char* bytes, std::size_t words, unsigned char byte,
                    std::uint64_t* masks);
// The masks of two bytes from one load of each word: masks of first into
// firstMasks, of second into secondMasks.
void delimiterMasksOfTwo(SearchLevel level, const unsigned char* bytes, std::size_t words, unsigned char first,
                         unsigned char second, std::uint64_t* firstMasks, std::uint64_t* secondMasks);

// The positions of byte in bytes[from, to), in order, into out; returns
// how many there are. The bytes up to readable (at least to) can be read;
// out must have room for to - from + MaskWordSize positions.
std::size_t findAll(SearchLevel level, const unsigned char* bytes, std::size_t from, std::size_t to,
                    std::size_t readable, unsigned char byte, std::uint32_t* out);
// The findAll of a level, chosen once, for a caller that searches every record.
using FindAllFunction = std::size_t (*)(const unsigned char* bytes, std::size_t from, std::size_t to,
                                        std::size_t readable, unsigned char byte, std::uint32_t* out);
[[nodiscard]] FindAllFunction findAllFor(SearchLevel level);

// widths[i] := the larger of widths[i] and positions[i + 1] - positions[i],
// for i below count: the widest field so far from where the fields end.
// Each gap must fit 16 bits; positions may wrap below zero at their start.
// One at a time on purpose: the positions have just been stored one by one,
// and a wider load of them would wait for every one of those stores.
inline void widenToGaps(const std::uint32_t* positions, std::size_t count, std::int16_t* widths)
{
    for (std::size_t i = 0; i < count; ++i)
        widths[i] = std::max(widths[i], static_cast<std::int16_t>(positions[i + 1] - positions[i]));
}

// One record of a walk: its bytes without the delimiter, where they start in
// the file, and whether a delimiter ended it. A record without delimiter is
// one that found none within the walk's window (its bytes are then the whole
// window) or the last one of the file. The bytes stay valid until the walk
// moves on, and MaskWordSize bytes after them can be read too, so that a
// search in the record may compare whole words.
struct WalkedRecord {
    std::int64_t offset = 0;
    std::span<const unsigned char> bytes;
    bool delimited = false;
};

// What RecordWalker::measure finds.
struct WalkFigures {
    std::int64_t records = 0;
    std::size_t longest = 0;          // bytes of the longest record
    std::size_t longestDelimited = 0; // the longest record with its delimiter
    std::size_t longestWithoutCr = 0; // the longest record, a CR before its delimiter not counted
    bool tooLong = false;             // the walk stopped at a record longer than allowed
};

struct WalkSettings {
    // The byte that ends a record.
    unsigned char delimiter = 0x0A;
    // Records end at the pair CR LF instead, which the walk takes as their
    // delimiter; a lone LF or CR is data.
    bool crLf = false;
    // A record and its delimiter are looked for within this many bytes from
    // the record's start (the size of a record buffer); at least 1.
    std::size_t window = 2010;
    // With a table, a record ends at a byte that the table turns into the
    // delimiter, as a record translated while it is read would show it. Not
    // with crLf.
    const ByteMap* readAs = nullptr;
    SearchLevel level = bestSearchLevel();
    // Bytes read at once: a little over this, enough for two windows.
    std::size_t buffer = std::size_t{128} << 10;
    // A second byte (0 to 255) whose masks the walk computes in the same pass
    // as the delimiter's, for a caller that looks at whole buffers
    // (RecordWalker::block); -1 for none.
    int alsoMasked = -1;
};

// The bytes of a walk's buffer that are not yet walked, with the masks of
// the record delimiter and of WalkSettings::alsoMasked. Bit i of mask word w
// stands for bytes[64 * w + i]; bits at length and after are clear, and so is
// the word after the last one, so that a caller may look one word ahead.
// Valid until the walk moves on.
struct WalkedBlock {
    std::int64_t offset = 0;  // file offset of bytes[0]
    const unsigned char* bytes = nullptr;
    const std::uint64_t* delimiterMasks = nullptr;
    const std::uint64_t* otherMasks = nullptr;  // all clear without alsoMasked
    std::size_t start = 0;                      // where the next record starts in bytes
    std::size_t length = 0;                     // bytes in the buffer
};

// Walks bytes from start up to end record by record. Reads go through a
// buffer of its own, by default a little over 128 KiB: small enough that the
// bytes are still in the processor's cache when the delimiters are looked
// for; at most one read per buffer and none per record. Memory stays the
// same however long the file is.
//
//   RecordWalker walk(fileSource(file), 0, file.size(), settings);
//   for (WalkedRecord r; walk.next(r);) ...
//
// The records joined with their delimiters give the bytes walked.
class RecordWalker {
public:
    // Reads up to count bytes at offset into out and returns how many; 0
    // only at the end of the file. May throw.
    using Source = std::function<std::size_t(std::int64_t offset, unsigned char* out, std::size_t count)>;

    RecordWalker(Source source, std::int64_t start, std::int64_t end, const WalkSettings& settings);

    // The next record, or false when the bytes are all walked.
    [[nodiscard]] bool next(WalkedRecord& record);
    // Calls onRecord(const WalkedRecord&) for every record that is left,
    // until it returns false. The same records as next() gives, faster.
    template <class OnRecord>
    void forEach(OnRecord&& onRecord);
    // Walks past up to count records without looking at them (the rest of a
    // split file that is not written, for example); returns how many there
    // were, fewer only at the end.
    std::int64_t skip(std::int64_t count);
    // Walks to the end counting and measuring the records, and stops before
    // the first one longer than allowed (tooLong). With dropCr, a CR right
    // before a record's delimiter is not counted in longestWithoutCr.
    [[nodiscard]] WalkFigures measure(std::size_t allowed, bool dropCr);
    // The rest of the buffer as it is, for a caller that walks many records
    // at once; false when nothing of it is left (next() then reads on).
    // Without crLf only.
    [[nodiscard]] bool block(WalkedBlock& rest) const;
    // Goes on at bytes[at] of the last block: the start of a record the
    // caller has walked to, from the block's start up to its length.
    void resumeAt(std::size_t at);
    // Where the next record starts.
    [[nodiscard]] std::int64_t position() const { return m_bufferOffset + static_cast<std::int64_t>(m_start); }
    // True when the source ran out before the end given, the file having
    // shrunk; position() is then its real end once the walk is over.
    [[nodiscard]] bool endedEarly() const { return m_endedEarly; }

private:
    static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

    [[nodiscard]] std::size_t findEnd();
    template <class OnRecord>
    [[nodiscard]] bool walkInBuffer(OnRecord& onRecord);
    [[nodiscard]] bool refill();
    void computeMasks(std::size_t fromWord);
    void measureWords(WalkFigures& figures, std::size_t allowed, bool dropCr);
    void restartSearch();
    void emit(WalkedRecord& record, std::size_t length, std::size_t delimiterLength);

    Source m_source;
    std::int64_t m_end;
    WalkSettings m_settings;
    // With readAs, the raw bytes that end a record; the masks then come
    // from a vector compare only when there is exactly one.
    std::array<bool, 256> m_ends{};
    int m_endCount = 1;
    unsigned char m_searched = 0x0A;

    std::vector<unsigned char> m_buffer;
    std::vector<std::uint64_t> m_masks;
    std::vector<std::uint64_t> m_otherMasks;
    std::int64_t m_bufferOffset;  // file offset of m_buffer[0]
    std::size_t m_length = 0;     // bytes in the buffer
    std::size_t m_start = 0;      // where the next record starts in the buffer
    std::size_t m_word = 0;       // word being searched
    std::uint64_t m_bits = 0;     // its delimiter bits at or after m_start, not yet passed
    bool m_sourceDone = false;
    bool m_endedEarly = false;
};

// The delimiter search of the walk in RecordWalker::next, inline: it runs
// once for every record.
inline std::size_t RecordWalker::findEnd()
{
    const std::size_t bound = m_start + m_settings.window;
    for (;;) {
        while (m_bits == 0) {
            ++m_word;
            const std::size_t at = m_word * MaskWordSize;
            if (at >= m_length || at >= bound)
                return NotFound;
            m_bits = m_masks[m_word];
        }
        const std::size_t p = m_word * MaskWordSize + static_cast<std::size_t>(std::countr_zero(m_bits));
        m_bits &= m_bits - 1;
        if (p >= bound)
            return NotFound;
        if (!m_settings.crLf || (p > m_start && m_buffer[p - 1] == WalkCarriageReturn))
            return p;
    }
}

inline bool RecordWalker::next(WalkedRecord& record)
{
    for (;;) {
        if (m_start >= m_length && !refill())
            return false;
        const std::size_t p = findEnd();
        if (p != NotFound) {
            const std::size_t delimiterLength = m_settings.crLf ? 2 : 1;
            emit(record, p + 1 - delimiterLength - m_start, delimiterLength);
            return true;
        }
        // No delimiter in the buffer within the window: a record of the
        // whole window, or the last one, or one that goes on past the buffer.
        const std::size_t left = m_length - m_start;
        if (left >= m_settings.window || (m_sourceDone && left > 0)) {
            emit(record, std::min(left, m_settings.window), 0);
            return true;
        }
        if (!refill()) {
            if (m_length > m_start)
                continue;  // the last record, found on the next turn
            return false;
        }
    }
}

// The records whose single-byte delimiter lies in the buffer within the
// window, with the walk's place kept in registers; whatever else comes is
// left to next(). False when onRecord asked to stop.
template <class OnRecord>
bool RecordWalker::walkInBuffer(OnRecord& onRecord)
{
    if (m_settings.crLf)
        return true;
    const unsigned char* const data = m_buffer.data();
    const std::uint64_t* const masks = m_masks.data();
    const std::size_t words = (m_length + MaskWordSize - 1) / MaskWordSize;
    const std::size_t window = m_settings.window;
    const std::int64_t bufferOffset = m_bufferOffset;
    std::size_t start = m_start;
    std::size_t word = m_word;
    std::uint64_t bits = m_bits;
    WalkedRecord record;
    record.delimited = true;
    bool going = true;
    while (going) {
        while (bits == 0 && ++word < words)
            bits = masks[word];
        if (bits == 0)
            break;
        const std::size_t p = word * MaskWordSize + static_cast<std::size_t>(std::countr_zero(bits));
        if (p - start >= window)
            break;
        bits &= bits - 1;
        record.offset = bufferOffset + static_cast<std::int64_t>(start);
        record.bytes = {data + start, p - start};
        start = p + 1;
        going = onRecord(static_cast<const WalkedRecord&>(record));
    }
    m_start = start;
    m_word = word;
    m_bits = bits;
    return going;
}

template <class OnRecord>
void RecordWalker::forEach(OnRecord&& onRecord)
{
    WalkedRecord record;
    while (walkInBuffer(onRecord) && next(record) && onRecord(static_cast<const WalkedRecord&>(record))) {
    }
}

// A source that reads file straight, past its own buffer, so that a walk
// reads every byte once. The file must outlive the walk.
[[nodiscard]] RecordWalker::Source fileSource(ByteFile& file);

} // namespace platform
