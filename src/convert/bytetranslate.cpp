#include "convert/bytetranslate.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr unsigned char FirstPrintable = 0x20;
constexpr std::uint64_t Ones = 0x0101010101010101ULL;
constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

#if defined(__x86_64__)
bool hasBytePermutes()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

// The table in four registers: a byte's low seven bits pick one of 128
// entries from a pair of them, its high bit the pair.
struct PermutedTable {
    __m512i quarters[4];
};

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512i translate64(const PermutedTable& table, __m512i bytes)
{
    const __m512i low = _mm512_permutex2var_epi8(table.quarters[0], bytes, table.quarters[1]);
    const __m512i high = _mm512_permutex2var_epi8(table.quarters[2], bytes, table.quarters[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
}

// A run's last bytes go through masked loads and stores, which touch no byte past the run.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] bool translatePermuted(const unsigned char* bytes,
                                                                     unsigned char* target,
                                                                     const unsigned char* source, std::size_t count)
{
    PermutedTable table;
    for (std::size_t q = 0; q < 4; ++q)
        table.quarters[q] = _mm512_loadu_si512(bytes + 64 * q);
    const __m512i printable = _mm512_set1_epi8(static_cast<char>(FirstPrintable));
    __mmask64 control = 0;
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i result = translate64(table, _mm512_loadu_si512(source + i));
        _mm512_storeu_si512(target + i, result);
        control |= _mm512_cmplt_epu8_mask(result, printable);
    }
    if (i < count) {
        const __mmask64 rest = (std::uint64_t{1} << (count - i)) - 1;
        const __m512i result = translate64(table, _mm512_maskz_loadu_epi8(rest, source + i));
        _mm512_mask_storeu_epi8(target + i, rest, result);
        control |= _mm512_mask_cmplt_epu8_mask(rest, result, printable);
    }
    return control != 0;
}
#else
bool hasBytePermutes()
{
    return false;
}
#endif

} // namespace

ByteTranslator::ByteTranslator(const CodeTable& table, Lanes lanes)
    : m_table(table), m_wide(lanes == Lanes::Widest && hasBytePermutes())
{
    if (m_wide)
        return;
    // The pair's first byte in memory is the low byte of the 16-bit key on a
    // little-endian machine and the high one on a big-endian one; both the key
    // and the entry are read and written the same way round, so either works.
    m_pairs.resize(std::size_t{1} << 16);
    for (std::size_t key = 0; key < m_pairs.size(); ++key) {
        const unsigned char pair[2] = {static_cast<unsigned char>(key & 0xFF), static_cast<unsigned char>(key >> 8)};
        const unsigned char translated[2] = {m_table[pair[0]], m_table[pair[1]]};
        std::uint16_t bytes = 0;
        std::uint16_t index = 0;
        std::memcpy(&index, pair, sizeof index);
        std::memcpy(&bytes, translated, sizeof bytes);
        m_pairs[index] = bytes;
    }
}

bool ByteTranslator::translate(unsigned char* target, const unsigned char* source, std::size_t count) const
{
#if defined(__x86_64__)
    if (m_wide)
        return translatePermuted(m_table.data(), target, source, count);
#endif
    return translateWords(target, source, count);
}

bool ByteTranslator::translateWords(unsigned char* target, const unsigned char* source, std::size_t count) const
{
    const std::uint16_t* pairs = m_pairs.data();
    std::uint64_t control = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, source + i, sizeof word);
        const std::uint64_t result = std::uint64_t{pairs[word & 0xFFFF]} |
                                     std::uint64_t{pairs[(word >> 16) & 0xFFFF]} << 16 |
                                     std::uint64_t{pairs[(word >> 32) & 0xFFFF]} << 32 |
                                     std::uint64_t{pairs[word >> 48]} << 48;
        std::memcpy(target + i, &result, sizeof result);
        // Nonzero exactly when a byte of result lies below 0x20.
        control |= (result - Ones * FirstPrintable) & ~result & HighBits;
    }
    bool found = control != 0;
    for (; i < count; ++i) {
        target[i] = m_table[source[i]];
        found = found || target[i] < FirstPrintable;
    }
    return found;
}
