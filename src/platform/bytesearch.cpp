/*
 * Finds delimiter bytes and splits a byte source into records. Bytes are compared in words of 64,
 * each giving a 64-bit mask in which bit i stands for byte i; plain, SSE2 and AVX2 versions give
 * the same masks and are chosen by SearchLevel after a check of the processor. RecordWalker fills
 * a buffer from its source, computes the masks for it and then walks their bits instead of the
 * bytes. Its position lives in m_start, m_word and m_bits, which must agree: whatever moves
 * m_start otherwise than along the bits has to call restartSearch().
 */
#include "platform/bytesearch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

constexpr unsigned char LineFeed = 0x0A;

// The reference for the faster versions: a hit on byte 70 sets bit 6 of masks[1].
void masksPlain(const unsigned char* bytes, std::size_t words, unsigned char byte, std::uint64_t* masks)
{
    for (std::size_t w = 0; w < words; ++w)
        masks[w] = partialWordMask(bytes + w * MaskWordSize, MaskWordSize, byte);
}

// Fills both sets of masks in one pass, so the bytes are loaded once for two searches.
void masksOfTwoPlain(const unsigned char* bytes, std::size_t words, unsigned char first, unsigned char second,
                     std::uint64_t* firstMasks, std::uint64_t* secondMasks)
{
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        for (std::size_t i = 0; i < MaskWordSize; ++i) {
            const unsigned char byte = bytes[w * MaskWordSize + i];
            a |= std::uint64_t{byte == first} << i;
            b |= std::uint64_t{byte == second} << i;
        }
        firstMasks[w] = a;
        secondMasks[w] = b;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The target attribute allows these instructions in this function alone, so it may be called only
// after searchLevelRuns() has confirmed them.
[[gnu::target("sse2")]] void masksOfTwoSse2(const unsigned char* bytes, std::size_t words, unsigned char first,
                                            unsigned char second, std::uint64_t* firstMasks,
                                            std::uint64_t* secondMasks)
{
    const __m128i a = _mm_set1_epi8(static_cast<char>(first));
    const __m128i b = _mm_set1_epi8(static_cast<char>(second));
    for (std::size_t w = 0; w < words; ++w) {
        const unsigned char* word = bytes + w * MaskWordSize;
        std::uint64_t bitsA = 0;
        std::uint64_t bitsB = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            // The unaligned load is needed because callers may pass a pointer at any offset.
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word + 16 * part));
            const auto foundA = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, a)));
            const auto foundB = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, b)));
            // Each part yields 16 bits. A hit on byte 37 is bit 5 of part 2 and lands at 5 + 32 =
            // 37.
            bitsA |= std::uint64_t{foundA} << (16 * part);
            bitsB |= std::uint64_t{foundB} << (16 * part);
        }
        firstMasks[w] = bitsA;
        secondMasks[w] = bitsB;
    }
}

[[gnu::target("avx2")]] void masksOfTwoAvx2(const unsigned char* bytes, std::size_t words, unsigned char first,
                                            unsigned char second, std::uint64_t* firstMasks,
                                            std::uint64_t* secondMasks)
{
    const __m256i a = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(second));
    for (std::size_t w = 0; w < words; ++w) {
        const unsigned char* word = bytes + w * MaskWordSize;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + 32));
        // Made unsigned before it is widened: a hit on byte 31 makes the int from movemask
        // negative, and sign extension would then set all the upper 32 bits as hits.
        const auto lowA = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, a)));
        const auto highA = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, a)));
        const auto lowB = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, b)));
        const auto highB = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, b)));
        firstMasks[w] = std::uint64_t{lowA} | std::uint64_t{highA} << 32;
        secondMasks[w] = std::uint64_t{lowB} | std::uint64_t{highB} << 32;
    }
}

// Covers a word with four compares of 16 bytes; the same as masksOfTwoSse2 for a single byte.
[[gnu::target("sse2")]] void masksSse2(const unsigned char* bytes, std::size_t words, unsigned char byte,
                                       std::uint64_t* masks)
{
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
    for (std::size_t w = 0; w < words; ++w) {
        const unsigned char* word = bytes + w * MaskWordSize;
        std::uint64_t bits = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word + 16 * part));
            const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
            bits |= std::uint64_t{found} << (16 * part);
        }
        masks[w] = bits;
    }
}

// Covers a word with two compares of 32 bytes, the second one supplying bits 32 to 63.
[[gnu::target("avx2")]] void masksAvx2(const unsigned char* bytes, std::size_t words, unsigned char byte,
                                       std::uint64_t* masks)
{
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(byte));
    for (std::size_t w = 0; w < words; ++w) {
        const unsigned char* word = bytes + w * MaskWordSize;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + 32));
        const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
        const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
        masks[w] = std::uint64_t{lowBits} | std::uint64_t{highBits} << 32;
    }
}
#endif

// The bits below the count given, all of them from 64 on; without a branch,
// as only the last word of a record is cut.
[[gnu::always_inline]] inline std::uint64_t bitsBelow(std::size_t count)
{
    // The count is reduced modulo 64 because shifting by 64 is undefined. A count of 5 gives 0x1F;
    // a count of 64 gives a cut of 0, which the next line replaces by all ones.
    const std::uint64_t cut = (std::uint64_t{1} << (count & (MaskWordSize - 1))) - 1;
    return count >= MaskWordSize ? ~std::uint64_t{0} : cut;
}

// Writes the positions of the bits of mask, each plus base, to out: eight
// at once whatever their number, so that the loop rarely depends on it.
[[gnu::always_inline]] inline std::size_t flattenBits(std::uint64_t mask, std::size_t base, std::uint32_t* out)
{
    // out needs room for eight entries even when fewer bits are set. With base 128 and bits 2 and
    // 4 set, it writes 130 and 132, then six times 192, as countr_zero(0) is 64, and returns 2.
    // The caller advances by 2 only, so the next word overwrites the surplus.
    const auto count = static_cast<std::size_t>(std::popcount(mask));
    for (std::size_t i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(mask)));
        // Clears the lowest set bit; an empty mask stays empty.
        mask &= mask - 1;
    }
    for (std::size_t i = 8; i < count; ++i) {
        out[i] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(mask)));
        mask &= mask - 1;
    }
    return count;
}

// findAll with wordMaskAt giving the mask of the 64 readable bytes at a place.
template <class WordMaskAt>
[[gnu::always_inline]] inline std::size_t findAllWith(WordMaskAt wordMaskAt, const unsigned char* bytes,
                                                     std::size_t from, std::size_t to, std::size_t readable,
                                                     unsigned char byte, std::uint32_t* out)
{
    // to limits the hits, readable limits the bytes that may be touched, and readable must not be
    // below to. From 10 to 100 with 120 readable, the first word covers 10 to 73 whole. The second
    // starts at 74 and has only 46 readable bytes, so partialWordMask takes it, and bitsBelow(26)
    // drops hits from 100 on.
    std::size_t found = 0;
    for (std::size_t pos = from; pos < to; pos += MaskWordSize) {
        std::uint64_t mask = pos + MaskWordSize <= readable ? wordMaskAt(bytes + pos)
                                                             : partialWordMask(bytes + pos, readable - pos, byte);
        found += flattenBits(mask & bitsBelow(to - pos), pos, out + found);
    }
    return found;
}

std::size_t findAllPlain(const unsigned char* bytes, std::size_t from, std::size_t to, std::size_t readable,
                         unsigned char byte, std::uint32_t* out)
{
    const auto plain = [byte](const unsigned char* word) { return partialWordMask(word, MaskWordSize, byte); };
    return findAllWith(plain, bytes, from, to, readable, byte, out);
}

// Stands outside the processor condition, as does its case in findAllFor(). On other processors
// searchLevelRuns() refuses this level, so the plain version is returned instead.
std::size_t findAllSse2(const unsigned char* bytes, std::size_t from, std::size_t to, std::size_t readable,
                        unsigned char byte, std::uint32_t* out)
{
    const auto sse2 = [byte](const unsigned char* word) { return wordMask(word, byte); };
    return findAllWith(sse2, bytes, from, to, readable, byte, out);
}

#if defined(__x86_64__) || defined(__i386__)
// findAllWith over AVX2 compares; written out, as a lambda cannot take the
// processor's target.
[[gnu::target("avx2,popcnt,bmi,bmi2,lzcnt")]] std::size_t findAllAvx2(const unsigned char* bytes, std::size_t from,
                                                                     std::size_t to, std::size_t readable,
                                                                     unsigned char byte, std::uint32_t* out)
{
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(byte));
    std::size_t found = 0;
    // The loop has to stay in step with findAllWith, including the partial last word and the cut
    // at to, or results would depend on the processor.
    for (std::size_t pos = from; pos < to; pos += MaskWordSize) {
        std::uint64_t mask = 0;
        if (pos + MaskWordSize <= readable) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos + 32));
            const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
            const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
            mask = std::uint64_t{lowBits} | std::uint64_t{highBits} << 32;
        } else {
            mask = partialWordMask(bytes + pos, readable - pos, byte);
        }
        found += flattenBits(mask & bitsBelow(to - pos), pos, out + found);
    }
    return found;
}
#endif

// Masks of several bytes at once, for a read table that turns more than one
// byte into the delimiter: rare, so byte by byte.
void masksOfSet(const unsigned char* bytes, std::size_t words, const std::array<bool, 256>& set,
                std::uint64_t* masks)
{
    // A table lookup per byte replaces the compare, so the cost does not depend on how many byte
    // values are in the set.
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < MaskWordSize; ++i)
            bits |= std::uint64_t{set[bytes[w * MaskWordSize + i]]} << i;
        masks[w] = bits;
    }
}

} // namespace

// The processor is asked at run time, because the program may contain code for instructions that
// the machine lacks.
bool searchLevelRuns(SearchLevel level)
{
    switch (level) {
    case SearchLevel::Plain:
        return true;
#if defined(__x86_64__) || defined(__i386__)
    case SearchLevel::Sse2:
        return __builtin_cpu_supports("sse2");
    case SearchLevel::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case SearchLevel::Sse2:
    case SearchLevel::Avx2:
        return false;
#endif
    }
    return false;
}

SearchLevel bestSearchLevel()
{
    // Worked out on the first call and kept; the initialisation of a local static is thread-safe.
    // The levels are tried from the fastest down.
    static const SearchLevel best = [] {
        for (const SearchLevel level : {SearchLevel::Avx2, SearchLevel::Sse2})
            if (searchLevelRuns(level))
                return level;
        return SearchLevel::Plain;
    }();
    return best;
}

// Compares whole words, so words * 64 bytes must be readable at bytes. A level the processor
// cannot run falls back to the plain version, which gives the same masks more slowly.
void delimiterMasks(SearchLevel level, const unsigned char* bytes, std::size_t words, unsigned char byte,
                    std::uint64_t* masks)
{
    if (!searchLevelRuns(level))
        level = SearchLevel::Plain;
    switch (level) {
#if defined(__x86_64__) || defined(__i386__)
    case SearchLevel::Avx2:
        masksAvx2(bytes, words, byte, masks);
        return;
    case SearchLevel::Sse2:
        masksSse2(bytes, words, byte, masks);
        return;
#endif
    default:
        masksPlain(bytes, words, byte, masks);
        return;
    }
}

// Follows the same fallback as delimiterMasks(); the two output arrays need room for words masks
// each.
void delimiterMasksOfTwo(SearchLevel level, const unsigned char* bytes, std::size_t words, unsigned char first,
                         unsigned char second, std::uint64_t* firstMasks, std::uint64_t* secondMasks)
{
    if (!searchLevelRuns(level))
        level = SearchLevel::Plain;
    switch (level) {
#if defined(__x86_64__) || defined(__i386__)
    case SearchLevel::Avx2:
        masksOfTwoAvx2(bytes, words, first, second, firstMasks, secondMasks);
        return;
    case SearchLevel::Sse2:
        masksOfTwoSse2(bytes, words, first, second, firstMasks, secondMasks);
        return;
#endif
    default:
        masksOfTwoPlain(bytes, words, first, second, firstMasks, secondMasks);
        return;
    }
}

// Returns the function itself, so a caller with many short searches pays for the level check once.
FindAllFunction findAllFor(SearchLevel level)
{
    if (!searchLevelRuns(level))
        level = SearchLevel::Plain;
    switch (level) {
#if defined(__x86_64__) || defined(__i386__)
    case SearchLevel::Avx2:
        return findAllAvx2;
#endif
    case SearchLevel::Sse2:
        return findAllSse2;
    default:
        return findAllPlain;
    }
}

// Checks the level on each call; for repeated searches, keep the pointer from findAllFor(). The
// room needed in out follows from flattenBits: up to eight entries beyond the hits so far.
std::size_t findAll(SearchLevel level, const unsigned char* bytes, std::size_t from, std::size_t to,
                    std::size_t readable, unsigned char byte, std::uint32_t* out)
{
    return findAllFor(level)(bytes, from, to, readable, byte, out);
}

RecordWalker::RecordWalker(Source source, std::int64_t start, std::int64_t end, const WalkSettings& settings)
    : m_source(std::move(source)), m_end(std::max(start, end)), m_settings(settings), m_bufferOffset(start)
{
    // A window of 0 would make window - 1 wrap around in measureWords().
    m_settings.window = std::max<std::size_t>(m_settings.window, 1);
    m_searched = m_settings.crLf ? LineFeed : m_settings.delimiter;
    // The table maps raw bytes to the bytes they are read as, so every raw byte that becomes the
    // delimiter ends a record. m_searched keeps the last one found and is enough when there is
    // exactly one; with more, computeMasks() uses the whole set, and with none it leaves the masks
    // empty.
    if (m_settings.readAs && !m_settings.crLf) {
        m_endCount = 0;
        for (std::size_t b = 0; b < m_ends.size(); ++b) {
            m_ends[b] = (*m_settings.readAs)[b] == m_settings.delimiter;
            if (m_ends[b]) {
                ++m_endCount;
                m_searched = static_cast<unsigned char>(b);
            }
        }
    }
    // Room for a whole window after the start of a record that was carried
    // over from the buffer before.
    const std::size_t capacity =
        std::max({m_settings.buffer, 2 * m_settings.window, MaskWordSize}) / MaskWordSize * MaskWordSize;
    // One word more, so that the last partial word can be compared whole.
    m_buffer.assign(capacity + MaskWordSize, 0);
    // computeMasks() writes a zero mask after the last word in use. A capacity of 4096 bytes fills
    // masks 0 to 63, so index 64 must exist too.
    m_masks.assign(capacity / MaskWordSize + 2, 0);
    m_otherMasks.assign(m_masks.size(), 0);
}

// The count is tested before next() is called, so no record beyond the requested ones is consumed.
// Fewer are reported when the source ends first.
std::int64_t RecordWalker::skip(std::int64_t count)
{
    std::int64_t skipped = 0;
    for (WalkedRecord record; skipped < count && next(record);)
        ++skipped;
    return skipped;
}

namespace {

// Takes one record into the figures; false when it is longer than allowed.
bool takeRecord(WalkFigures& figures, const WalkedRecord& record, std::size_t allowed, bool dropCr)
{
    const std::size_t length = record.bytes.size();
    if (length > allowed) {
        figures.tooLong = true;
        return false;
    }
    ++figures.records;
    figures.longest = std::max(figures.longest, length);
    figures.longestDelimited = std::max(figures.longestDelimited, length + (record.delimited ? 1 : 0));
    // A carriage return counts as part of the line end only when a delimiter follows. A delimited
    // record of two letters and a carriage return gives longest 3, longestDelimited 4 and
    // longestWithoutCr 2.
    const bool endsInCr = dropCr && record.delimited && length > 0 && record.bytes.back() == WalkCarriageReturn;
    figures.longestWithoutCr = std::max(figures.longestWithoutCr, length - (endsInCr ? 1 : 0));
    return true;
}

} // namespace

// Switches between fast walks inside the buffer and next(), which handles the record that they
// cannot finish. The word walk is used only once longest has reached 64, since its shortcut of
// measuring one record per word is wrong before that.
WalkFigures RecordWalker::measure(std::size_t allowed, bool dropCr)
{
    WalkFigures figures;
    const auto take = [&](const WalkedRecord& record) {
        // Returning false here ends the record-by-record walk, either for a record that is too
        // long or because the word walk may now take over.
        return takeRecord(figures, record, allowed, dropCr) && figures.longest < MaskWordSize;
    };
    WalkedRecord record;
    for (;;) {
        if (figures.longest < MaskWordSize)
            (void)walkInBuffer(take);  // record by record while short records can still be the longest
        else if (!m_settings.crLf)
            measureWords(figures, allowed, dropCr);
        // What the fast walks leave: the buffer's edge, a record too long.
        if (figures.tooLong || !next(record) || !takeRecord(figures, record, allowed, dropCr))
            return figures;
    }
}

namespace {

// The place of a word walk and what it has found.
struct WordWalk {
    const unsigned char* data;
    const std::uint64_t* masks;
    std::size_t words;
    std::size_t limit;
    bool dropCr;
    // Where the current record begins in data; it may lie many words before word.
    std::size_t start;
    std::size_t word;
    // The delimiter bits of the current word not yet walked; those before start are already
    // cleared.
    std::uint64_t bits;
    WalkFigures figures;
};

// Once the longest record is 64 bytes or more, the records that begin and end
// in one word of 64 bytes cannot be longer: only the first record ending in
// each word is measured, the others are counted. No branch depends on where
// the delimiters stand, so the walk goes word by word at the speed of the
// compares. Stops at the buffer's end or before a record longer than limit.
[[gnu::always_inline]] inline void walkWords(WordWalk& walk)
{
    const unsigned char* const data = walk.data;
    std::size_t start = walk.start;
    std::size_t word = walk.word;
    std::uint64_t bits = walk.bits;
    WalkFigures f = walk.figures;
    while (word < walk.words) {
        const bool any = bits != 0;
        const std::size_t base = word * MaskWordSize;
        // Without any bit set this is the end of the word, not a delimiter; length is then forced
        // to 0, so the figures below stay as they are.
        const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(bits));
        const std::size_t length = any ? end - start : 0;
        // Leaves before anything of this word is recorded, so start and bits still describe the
        // long record when next() takes over.
        if (length > walk.limit)
            break;
        // end is at least 1 whenever length is.
        const bool endsInCr = walk.dropCr && length > 0 && data[end - (end > 0 ? 1 : 0)] == WalkCarriageReturn;
        f.longest = std::max(f.longest, length);
        f.longestDelimited = std::max(f.longestDelimited, any ? length + 1 : 0);
        f.longestWithoutCr = std::max(f.longestWithoutCr, length - (endsInCr ? 1 : 0));
        // With base 128, start 50 and bits 3 and 40 set, the first record ends at 131 and has
        // length 81. Both records are counted, and the next one starts at 128 + 64 - 23 = 169,
        // just after the second delimiter.
        f.records += std::popcount(bits);
        const std::size_t after = base + MaskWordSize - static_cast<std::size_t>(std::countl_zero(bits));
        start = any ? after : start;
        // Bits are reset first and loaded only for a word that exists, so the walk ends with none
        // left over.
        bits = 0;
        if (++word < walk.words)
            bits = walk.masks[word];
    }
    walk.start = start;
    walk.word = word;
    walk.bits = bits;
    walk.figures = f;
}

void walkWordsPlain(WordWalk& walk)
{
    // The same inlined body as in walkWordsFast, built here for the program's general target.
    walkWords(walk);
}

#if defined(__x86_64__) || defined(__i386__)
// Every processor with AVX2 counts and finds bits in one instruction.
[[gnu::target("avx2,popcnt,bmi,bmi2,lzcnt")]] void walkWordsFast(WordWalk& walk)
{
    walkWords(walk);
}
#endif

} // namespace

// Measures the records of the buffer a word at a time; leaves a record that
// is too long, or that goes on past the buffer, to next().
void RecordWalker::measureWords(WalkFigures& figures, std::size_t allowed, bool dropCr)
{
    // The walker's place and the figures are copied in and written back afterwards, so next()
    // carries on exactly where the word walk stopped. The limit is the smaller of allowed and
    // window - 1, which leaves a record that fills the window to next().
    WordWalk walk{m_buffer.data(),
                  m_masks.data(),
                  (m_length + MaskWordSize - 1) / MaskWordSize,
                  std::min(allowed, m_settings.window - 1),
                  dropCr,
                  m_start,
                  m_word,
                  m_bits,
                  figures};
#if defined(__x86_64__) || defined(__i386__)
    // The processor is checked again because the settings may name a level that it cannot run.
    if (m_settings.level == SearchLevel::Avx2 && searchLevelRuns(SearchLevel::Avx2))
        walkWordsFast(walk);
    else
        walkWordsPlain(walk);
#else
    walkWordsPlain(walk);
#endif
    figures = walk.figures;
    m_start = walk.start;
    m_word = walk.word;
    m_bits = walk.bits;
}

// Keeps the unfinished record at the front of the buffer and fills the rest
// from the source. False when nothing more came.
bool RecordWalker::refill()
{
    if (m_sourceDone)
        return false;
    // For example, with m_start 4000 and m_length 4096, the last 96 bytes move to the front and
    // m_bufferOffset grows by 4000, so each byte keeps its file offset.
    const std::size_t kept = m_length - std::min(m_start, m_length);
    if (kept > 0 && m_start > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, kept);
    m_bufferOffset += static_cast<std::int64_t>(std::min(m_start, m_length));
    m_start = 0;
    m_length = kept;

    const std::int64_t fileAt = m_bufferOffset + static_cast<std::int64_t>(kept);
    // The spare word at the buffer's end is left out, since it exists only so that the last
    // compare can read a whole word.
    const std::size_t room = m_buffer.size() - MaskWordSize - kept;
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(room), m_end - fileAt));
    const std::size_t got = wanted > 0 ? m_source(fileAt, m_buffer.data() + kept, wanted) : 0;
    m_length += got;
    // Reaching m_end is the normal end. No bytes before m_end means the source was shorter than
    // announced, which m_endedEarly records. A short but non-empty read is neither, and the next
    // refill asks again.
    if (fileAt + static_cast<std::int64_t>(got) >= m_end) {
        m_sourceDone = true;
    } else if (got == 0) {
        m_sourceDone = true;
        m_endedEarly = true;
    }
    // Recomputed from the first word, because moving the kept bytes changed their place within the
    // words.
    computeMasks(0);
    restartSearch();
    return got > 0;
}

void RecordWalker::computeMasks(std::size_t fromWord)
{
    // Rounded up, so 130 bytes make 3 words, the last one partly filled.
    const std::size_t words = (m_length + MaskWordSize - 1) / MaskWordSize;
    if (fromWord >= words)
        return;
    const unsigned char* bytes = m_buffer.data() + fromWord * MaskWordSize;
    std::uint64_t* masks = m_masks.data() + fromWord;
    std::uint64_t* other = m_otherMasks.data() + fromWord;
    const bool alsoMasked = m_settings.alsoMasked >= 0;
    const auto otherByte = static_cast<unsigned char>(m_settings.alsoMasked);
    // The common pair of one delimiter and one further byte is done in a single pass; the other
    // combinations fill the two mask arrays separately. A negative alsoMasked means that no second
    // byte is wanted.
    if (m_endCount == 1 && alsoMasked) {
        delimiterMasksOfTwo(m_settings.level, bytes, words - fromWord, m_searched, otherByte, masks, other);
    } else {
        if (m_endCount == 1)
            delimiterMasks(m_settings.level, bytes, words - fromWord, m_searched, masks);
        else if (m_endCount > 1)
            masksOfSet(bytes, words - fromWord, m_ends, masks);
        else
            std::fill_n(masks, words - fromWord, 0);
        if (alsoMasked)
            delimiterMasks(m_settings.level, bytes, words - fromWord, otherByte, other);
    }
    // The bytes after the last one read are no delimiters, nor is the word after.
    if (const std::size_t tail = m_length % MaskWordSize) {
        // The last word was compared whole and may have matched leftovers behind m_length. With
        // 130 bytes the tail is 2, so only bits 0 and 1 are kept.
        m_masks[words - 1] &= (std::uint64_t{1} << tail) - 1;
        m_otherMasks[words - 1] &= (std::uint64_t{1} << tail) - 1;
    }
    m_masks[words] = 0;
    m_otherMasks[words] = 0;
}

// Lends out pointers into the walker's own buffer and masks, which hold only until the next
// refill. It is refused for CR LF records because the masks then mark line feeds, whether or not a
// carriage return stands before them.
bool RecordWalker::block(WalkedBlock& rest) const
{
    if (m_settings.crLf || m_start >= m_length)
        return false;
    rest.offset = m_bufferOffset;
    rest.bytes = m_buffer.data();
    rest.delimiterMasks = m_masks.data();
    rest.otherMasks = m_otherMasks.data();
    rest.start = m_start;
    rest.length = m_length;
    return true;
}

void RecordWalker::resumeAt(std::size_t at)
{
    // Only moves forward and never past the data: a place before m_start leaves the walker where
    // it is.
    m_start = std::clamp(at, m_start, m_length);
    restartSearch();
}

void RecordWalker::restartSearch()
{
    m_word = m_start / MaskWordSize;
    const std::size_t words = (m_length + MaskWordSize - 1) / MaskWordSize;
    // Drops the bits before m_start, so a delimiter already passed is not found again. With
    // m_start 70 the search resumes in word 1 with bits 0 to 5 cleared.
    m_bits = m_word < words ? m_masks[m_word] & (~std::uint64_t{0} << (m_start % MaskWordSize)) : 0;
}

// The offset and the span are taken before m_start moves past the record. The span points into
// m_buffer, so a refill invalidates it.
void RecordWalker::emit(WalkedRecord& record, std::size_t length, std::size_t delimiterLength)
{
    record.offset = position();
    record.bytes = {m_buffer.data() + m_start, length};
    record.delimited = delimiterLength > 0;
    m_start += length + delimiterLength;
    if (delimiterLength == 0)
        restartSearch();  // the search stopped somewhere in the window
}

RecordWalker::Source fileSource(ByteFile& file)
{
    // The file is captured by reference and must outlive the returned source.
    return [&file](std::int64_t offset, unsigned char* out, std::size_t count) {
        return file.readAt(offset, out, count);
    };
}

} // namespace platform
