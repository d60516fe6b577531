#pragma once
// Finding one byte value in a buffer a word of 64 bytes at a time: one
// compare gives a bit mask of every place the byte stands, and the caller
// walks the set bits. The scans of whole files spend their time here.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

inline constexpr std::size_t MaskWordSize = 64;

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

} // namespace platform
