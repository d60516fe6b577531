#pragma once
// Builds dBase table files for the tests, of the shapes real exporters write
// as well as broken ones: every header figure can be set by hand.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DbfFieldSpec {
    std::string name;
    char kind = 'C';
    int width = 1;
    int decimals = 0;
};

struct DbfSpec {
    unsigned char version = 3;
    std::vector<DbfFieldSpec> fields;
    // Whole records, deletion flag first (see DbfRecord).
    std::vector<std::string> records;
    // Header figures; unset ones follow from the fields and records.
    std::optional<std::int64_t> recordCount;
    std::optional<int> headerLength;
    std::optional<int> recordLength;
    // A header length beyond the descriptors is filled with zero bytes up to it.
    bool padHeader = true;
    // The byte that ends the descriptors; unset: none is written.
    std::optional<unsigned char> terminator = 0x0D;
    // Bytes after the last record (an end marker 0x1A, junk).
    std::string tail;
};

// The file's bytes.
[[nodiscard]] std::string BuildDbf(const DbfSpec& spec);

// One record: the flag, then each value padded with blanks to its field's width.
[[nodiscard]] std::string DbfRecord(const std::vector<DbfFieldSpec>& fields,
                                    const std::vector<std::string>& values, char flag = ' ');

// Three fields of widths 10, 8 and 1 (C, N, L).
[[nodiscard]] std::vector<DbfFieldSpec> SampleFields();
