#pragma once
// One input converted as the window converts it: the file opened through the
// window's open and scan functions, the options set as the options dialog
// sets them, and the same pass run.

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cliargs.h"

// Where the code tables and hexlog.ini lie.
struct CliPlaces {
    std::string dataDir;
    std::string workingDir;  // the directory the command was started in
};

// What a conversion of one input found, for a caller that reports it.
struct InputFigures {
    bool dbase = false;
    std::int64_t records = 0;       // in the input, as opening it counted them
    std::int64_t controlBytes = 0;  // found by the pass
    std::int64_t splitCount = 0;    // records per split file; 0 without a split
};

// The host page (--codepage) is set once for every input: UseBuiltInCodePage.
// The exit status for this input: 0 converted, 1 refused or failed, 128 and
// the signal's number when a signal stopped it. The lines of its hex log
// section go to hexLogSection when it converted; its messages to messages.
// Inputs may be converted on several threads at once, each thread with a
// current directory of its own.
[[nodiscard]] int ConvertInput(const CliOptions& options, const std::string& input, const CliPlaces& places,
                               std::vector<std::string>* hexLogSection = nullptr, InputFigures* figures = nullptr,
                               std::ostream& messages = std::cerr);
