#pragma once
// The data file conversion pass: the open data file becomes the output file
// OutFileName, or a series of split files, record by record.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/rundisplay.h"

// Records the data file's own form cannot find (records after descriptor
// words): the pass takes them one by one and writes each as a line.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The next record's bytes, valid until the next call; nothing at the end.
    // A record that cannot be read throws platform::IoError: the run ends and
    // its unfinished output is dropped.
    virtual std::optional<std::span<const unsigned char>> next() = 0;
};

// Bytes of each record that pass as they are, neither translated nor blanked
// (packed decimals, binary counters): offsets from the record's start, first
// to last inclusive, clipped to the record.
struct KeepRange {
    std::size_t first = 0;
    std::size_t last = 0;
};

struct DataPassInput {
    RecordSource* records = nullptr;  // null: the data file's fixed or variable records
    std::vector<KeepRange> keep;      // fixed records and records from a source only
};

// Runs the pass. widthLines is the width list of the structure scan dialog
// (one decimal field width per line), or null when there is none; a line that
// is not a whole number throws the conversion error before any file is written.
void RunDataPass(RunDisplay& display, const std::vector<std::string>* widthLines, const DataPassInput& input = {});
