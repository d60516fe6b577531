#include "convert/outputfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BufferCapacity = std::size_t{1} << 20;

// Hidden and unique, in the output's own directory, so that the final rename
// stays on one file system.
std::string tempNameFor(const std::string& name)
{
    const std::filesystem::path path(name);
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return (dir / ("." + path.filename().string() + ".XXXXXX")).string();
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::fail(const platform::IoError& error)
{
    discard();
    if (error.errnoValue() != 0)
        throw OutputError(m_name, error.errnoValue());
    throw OutputError(m_name, error.cause());
}

void OutputFile::create(const std::string& name)
{
    discard();
    m_name = name;
    std::string pattern = tempNameFor(name);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw OutputError(m_name, errno);
    ::fchmod(fd, newFileMode());
    m_tempName = pattern;
    // The descriptor of mkostemp is written through: opening the file again
    // with truncation would make ext4 flush all of it to disk at close.
    m_writer.adopt(fd, m_tempName);
    m_behind.start([this](std::span<const unsigned char> bytes) { m_writer.write(bytes.data(), bytes.size()); });
    m_buffer = m_behind.exchange(std::move(m_buffer), 0, BufferCapacity);
    m_used = 0;
}

void OutputFile::write(const void* bytes, std::size_t count)
{
    std::memcpy(reserve(count), bytes, count);
    append(count);
}

unsigned char* OutputFile::reserve(std::size_t count)
{
    if (m_used + count > m_buffer.capacity)
        flush(count);
    return m_buffer.bytes.get() + m_used;
}

void OutputFile::flush(std::size_t next)
{
    try {
        m_buffer = m_behind.exchange(std::move(m_buffer), m_used, std::max(BufferCapacity, next));
    } catch (const platform::IoError& error) {
        fail(error);
    }
    m_used = 0;
}

void OutputFile::commit()
{
    if (!isOpen())
        return;
    flush();
    try {
        m_behind.drain();
        m_writer.close();
    } catch (const platform::IoError& error) {
        fail(error);
    }
    if (std::rename(m_tempName.c_str(), m_name.c_str()) != 0) {
        const int error = errno;
        discard();
        throw OutputError(m_name, error);
    }
    m_tempName.clear();
}

void OutputFile::discard() noexcept
{
    m_used = 0;
    m_behind.cancel();
    try {
        m_writer.close();
    } catch (const platform::IoError&) {
        // The file goes anyway.
    }
    if (!m_tempName.empty())
        ::unlink(m_tempName.c_str());
    m_tempName.clear();
}

bool SameFile(const std::string& name, const std::string& other)
{
    std::error_code error;
    return std::filesystem::equivalent(name, other, error) && !error;
}
