#pragma once
// Translating runs of bytes through a 256-byte code table: the inner loop of
// the data pass, which sees every byte of a file of gigabytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/appstate.h"

class ByteTranslator {
public:
    ByteTranslator() : ByteTranslator(CodeTable{}) {}
    explicit ByteTranslator(const CodeTable& table);

    // target[i] = table[source[i]] for i below count; target may be source,
    // but the two must not overlap otherwise. Returns whether a translated
    // byte lies below 0x20, so that a record without one needs no
    // control-code check.
    bool translate(unsigned char* target, const unsigned char* source, std::size_t count) const;

private:
    CodeTable m_table;
    // Two bytes translated in one look-up (128 KiB): half the look-ups of the
    // byte table, and the pairs of real text stay in the first-level cache.
    std::vector<std::uint16_t> m_pairs;
};
