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

#include "platform/filesys.h"
#include "platform/placedwrite.h"
#include "platform/stopping.h"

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

// The new file takes the place of the old one: it keeps its group (and, for
// root, its owner) where the system allows, and its permissions.
void takeOver(int fd, const struct stat& old)
{
    const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
    if (::fchown(fd, owner, old.st_gid) != 0) {
        // Not a member of the old group: the file keeps the writer's.
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// Not retried when a signal ends the wait: a named pipe without a reader
// waits for one, and Ctrl-C must end that wait, on whichever thread it is.
int openDirect(const std::string& target)
{
    const platform::WaitingCall waiting;
    return ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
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
    m_target.clear();
    if (const auto descriptor = platform::descriptorNamed(name)) {
        // Standard output by name: what the shell opened gets the bytes, as it opened it.
        const int fd = ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            throw OutputError(m_name, errno);
        startWriting(fd, name, true);
        return;
    }
    // Written through a symbolic link: the link stays, its target gets the bytes.
    const std::string target = platform::finalTarget(name);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throw OutputError(m_name, EISDIR);
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a named pipe takes the bytes itself; a file put in
        // its place would end what it is (and its reader would get nothing).
        const int fd = openDirect(target);
        if (fd < 0)
            throw OutputError(m_name, errno);
        startWriting(fd, target, true);
        return;
    }
    std::string pattern = tempNameFor(target);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw OutputError(m_name, errno);
    if (exists)
        takeOver(fd, old);
    else
        ::fchmod(fd, newFileMode());
    m_target = target;
    startWriting(fd, pattern, false);
}

void OutputFile::startWriting(int fd, const std::string& written, bool direct)
{
    m_direct = direct;
    m_tempName = written;
    m_fd = fd;
    // The descriptor of mkostemp is written through: opening the file again
    // with truncation would make ext4 flush all of it to disk at close.
    m_writer.adopt(fd, m_tempName);
    m_behind.start([this](std::span<const unsigned char> bytes) { m_writer.write(bytes.data(), bytes.size()); });
    m_buffer = m_behind.exchange(std::move(m_buffer), 0, BufferCapacity);
    m_used = 0;
}

void OutputFile::createOnDescriptor(int fd, const std::string& name)
{
    discard();
    m_name = name;
    m_target.clear();
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        throw OutputError(m_name, errno);
    platform::widenPipe(own);
    startWriting(own, name, true);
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

bool OutputFile::takesPlacedWrites() const
{
    return isOpen() && !m_direct && m_used == 0 && !m_behind.running() && ::lseek(m_fd, 0, SEEK_CUR) == 0;
}

void OutputFile::writeAt(const void* bytes, std::size_t count, std::int64_t offset) const
{
    try {
        platform::writeFullyAt(m_fd, bytes, count, offset, m_tempName);
    } catch (const platform::IoError& error) {
        if (error.errnoValue() != 0)
            throw OutputError(m_name, error.errnoValue());
        throw OutputError(m_name, error.cause());
    }
}

void OutputFile::continueAt(std::int64_t end)
{
    if (::lseek(m_fd, static_cast<off_t>(end), SEEK_SET) < 0)
        fail(platform::IoError(m_tempName, errno));
}

void OutputFile::commit()
{
    if (!isOpen())
        return;
    try {
        // The last piece is written here: a small file needs no thread.
        m_behind.drain();
        m_writer.write(m_buffer.bytes.get(), m_used);
        m_used = 0;
        m_writer.close();
    } catch (const platform::IoError& error) {
        fail(error);
    }
    if (!m_direct && std::rename(m_tempName.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        discard();
        throw OutputError(m_name, error);
    }
    m_tempName.clear();
    m_fd = -1;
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
    // What went into a device or a pipe is gone; only a file of our own is removed.
    if (!m_tempName.empty() && !m_direct)
        ::unlink(m_tempName.c_str());
    m_tempName.clear();
    m_fd = -1;
}

bool SameFile(const std::string& name, const std::string& other)
{
    std::error_code error;
    return std::filesystem::equivalent(name, other, error) && !error;
}
