#pragma once
// A plain model of the data conversion pass, record by record, with none of
// the pass's shortcuts: no buffers shared between records, no records taken
// many at a time, every step written out as the rules state it. The property
// tests run it beside the real pass and compare.
//
// It models a run in which nobody presses Escape and no output file exists
// yet: every question that could come is not asked.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "convert/conversionsettings.h"
#include "convert/passrules.h"

struct ReferenceResult {
    // The output files that took their names, in the order they were written.
    std::vector<std::pair<std::string, std::string>> files;
    // Every message and question text, in order.
    std::vector<std::string> messages;
    PassEnd end = PassEnd::Finished;
    std::size_t dateLines = 0;
    std::int64_t ctrlCount = 0;
    // Records written into each file (the same order as files).
    std::vector<std::int64_t> recordsWritten;
};

[[nodiscard]] ReferenceResult ReferencePass(const ConversionSettings& settings, const std::string& input);
