/*
 * Gives a test its own directory below the system's temporary one and deletes it with its contents
 * when the object goes. Files are written and read in binary, so line ends and zero bytes come
 * back unchanged.
 */
#include "tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zandor-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // A test may have taken away the directory's permissions, and remove_all needs them. Errors
    // are swallowed because a destructor must not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::file(std::string_view name) const
{
    return m_path + "/" + std::string(name);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const
{
    const std::string full = file(name);
    writeTo(full, bytes);
    return full;
}

void TempDir::writeTo(const std::string& fullName, std::string_view bytes)
{
    std::ofstream out(fullName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const
{
    // A file that cannot be opened reads as empty.
    const std::string full = name.starts_with('/') ? std::string(name) : file(name);
    std::ifstream in(full, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
