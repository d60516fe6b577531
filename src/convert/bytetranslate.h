#pragma once
// Translating runs of bytes through a 256-byte code table: the inner loop of
// the data pass, which sees every byte of a file of gigabytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/appstate.h"

class ByteTranslator {
public:
    // Widest: 64 bytes at a time where the processor has byte permutes over
    // two registers (AVX-512 VBMI), else eight. Words: eight at a time always
    // (what every machine runs; tests compare the two).
    enum class Lanes { Widest, Words };

    ByteTranslator() : ByteTranslator(CodeTable{}) {}
    explicit ByteTranslator(const CodeTable& table, Lanes lanes = Lanes::Widest);

    // target[i] = table[source[i]] for i below count; target may be source,
    // but the two must not overlap otherwise. Returns whether a translated
    // byte lies below 0x20, so that a record without one needs no
    // control-code check.
    bool translate(unsigned char* target, const unsigned char* source, std::size_t count) const;
    // Whether translate() goes 64 bytes at a time.
    [[nodiscard]] bool wide() const { return m_wide; }

private:
    bool translateWords(unsigned char* target, const unsigned char* source, std::size_t count) const;

    CodeTable m_table;
    bool m_wide = false;
    // Two bytes translated in one look-up (128 KiB): half the look-ups of the
    // byte table, and the pairs of real text stay in the first-level cache.
    std::vector<std::uint16_t> m_pairs;
};
