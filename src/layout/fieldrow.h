#pragma once
// One field of a decoded record as a person reads it in a list. Kept apart
// from the decoder's headers, so that windows include it beside Qt's.

#include <cstdint>
#include <span>
#include <string>

namespace layout {

struct FieldRow {
    std::string name;         // NAME, NAME_1 ... as in the CSV header
    std::int64_t offset = 0;  // from the record's first byte
    std::int64_t length = 0;  // bytes of the field within the record
    std::string hex;          // "40 40 C1", at most the first 32 bytes
    std::string value;        // the decoded text or number (UTF-8)
    bool invalid = false;
    std::string reason;       // why an invalid field gave no value
};

// "C1 C2 40": the bytes in hex, at most limit of them, "…" after a longer run.
[[nodiscard]] std::string HexBytes(std::span<const unsigned char> bytes, std::size_t limit = 32);

} // namespace layout
