#include "convert/bytetranslate.h"

#include <cstring>

namespace {

constexpr unsigned char FirstPrintable = 0x20;
constexpr std::uint64_t Ones = 0x0101010101010101ULL;
constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

} // namespace

ByteTranslator::ByteTranslator(const CodeTable& table) : m_table(table), m_pairs(std::size_t{1} << 16)
{
    // The pair's first byte in memory is the low byte of the 16-bit key on a
    // little-endian machine and the high one on a big-endian one; both the key
    // and the entry are read and written the same way round, so either works.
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
