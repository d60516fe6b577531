#pragma once
// A temporary directory of the command's own (for standard input and output
// spooled whole), made under TMPDIR when first asked for and removed with
// everything in it at the end.

#include <string>

class ScratchDir {
public:
    ScratchDir() = default;
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Throws platform::IoError when no directory can be made.
    const std::string& path();

private:
    std::string m_path;
};
