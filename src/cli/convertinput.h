#pragma once
// One input converted as the window converts it: the file opened through the
// window's open and scan functions, the options set as the options dialog
// sets them, and the same pass run.

#include <string>
#include <vector>

#include "cli/cliargs.h"

// Where the code tables and hexlog.ini lie.
struct CliPlaces {
    std::string dataDir;
    std::string workingDir;  // the directory the command was started in
};

// The exit status for this input: 0 converted, 1 refused or failed, 128 and
// the signal's number when a signal stopped it. The lines of its hex log
// section go to hexLogSection when it converted.
[[nodiscard]] int ConvertInput(const CliOptions& options, const std::string& input, const CliPlaces& places,
                               std::vector<std::string>* hexLogSection = nullptr);
