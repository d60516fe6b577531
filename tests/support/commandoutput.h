#pragma once
// What a shell command writes on standard output (nothing when it cannot be
// started), for tests that hold the program against another one.

#include <string>

[[nodiscard]] std::string CommandOutput(const std::string& command);
