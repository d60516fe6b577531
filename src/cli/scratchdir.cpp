/*
 * Creates a directory lazily and deletes it on destruction, with an empty m_path meaning that none
 * was made.
 */
#include "cli/scratchdir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/errors.h"

namespace fs = std::filesystem;

ScratchDir::~ScratchDir()
{
    // With an error_code, remove_all reports a file system error here instead of throwing from the
    // destructor.
    std::error_code ignored;
    if (!m_path.empty())
        fs::remove_all(m_path, ignored);
}

const std::string& ScratchDir::path()
{
    if (m_path.empty()) {
        std::string pattern = (fs::temp_directory_path() / "zandor-convert-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw platform::IoError(pattern, errno);
        m_path = pattern;
    }
    return m_path;
}
