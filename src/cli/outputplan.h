#pragma once
// The files each input of a command will write, known from the names alone,
// so that two inputs that would write one file are refused before anything
// runs (a second run would replace the first one's output).

#include <optional>
#include <string>
#include <vector>

#include "cli/cliargs.h"

// The name standard input is converted under, as a file of that name would be.
inline constexpr const char* StandardInputTitle = "stdin.dat";

struct PlannedInput {
    std::string input;      // as the command line named it
    std::string inputPath;  // absolute; empty for standard input
    // Absolute: the output (and the first split file's name, the stem every
    // split file of this input shares), the structure report.
    std::vector<std::string> writes;
};

[[nodiscard]] std::vector<PlannedInput> PlanOutputs(const CliOptions& options, const std::string& workingDir);

// Two inputs writing one file, an input written by another, or a hex log
// that is an input or an output: the usage error that says so.
[[nodiscard]] std::optional<std::string> FindCollision(const std::vector<PlannedInput>& plan,
                                                       const CliOptions& options, const std::string& workingDir);

// A name relative to base as the program shows it: the plain name inside base, else the whole path.
[[nodiscard]] std::string ShownName(const std::string& path, const std::string& base);

// Where the outputs of an input go: the --output-dir, the directory of -o FILE, or beside the input.
[[nodiscard]] std::string OutputDirFor(const CliOptions& options, const std::string& inputPath,
                                       const std::string& workingDir);

// A name on the command line as an absolute path ("-" and "" stay as they are).
[[nodiscard]] std::string AbsoluteName(const std::string& name, const std::string& base);
