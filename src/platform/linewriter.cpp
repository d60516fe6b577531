#include "platform/linewriter.h"

#include "platform/errors.h"
#include "platform/stopping.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t bufferCapacity = std::size_t{64} << 10;

void writeFully(int fd, const char* bytes, std::size_t count, const std::string& name)
{
    if (const int error = writeAllBytes(fd, bytes, count); error != 0)
        throw IoError(name, error);
}

} // namespace

int writeAllBytes(int fd, const void* bytes, std::size_t count) noexcept
{
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = 0;
        int error = 0;
        {
            // A pipe whose reader has stalled holds the write until a stop ends it.
            const WaitingCall waiting;
            n = ::write(fd, next, count);
            error = errno;
        }
        if (n < 0) {
            if (error == EINTR && !stopRequested())
                continue;
            return error;
        }
        if (n == 0)
            return ENOSPC;
        next += n;
        count -= static_cast<std::size_t>(n);
        // A signal cuts a pipe's write short once part of it is written.
        if (count > 0 && stopRequested())
            return EINTR;
    }
    return 0;
}

LineWriter::~LineWriter()
{
    try {
        close();
    } catch (const IoError&) {
        // Nobody can be told any more; callers who care call close() themselves.
    }
}

void LineWriter::open(const std::string& path)
{
    close();
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw IoError(path, errno);
    m_fd = fd;
    m_name = path;
    m_buffer.clear();
    m_buffer.reserve(bufferCapacity);
}

void LineWriter::adopt(int fd, const std::string& path)
{
    close();
    m_fd = fd;
    m_name = path;
    m_buffer.clear();
    m_buffer.reserve(bufferCapacity);
}

void LineWriter::write(std::string_view bytes)
{
    write(bytes.data(), bytes.size());
}

void LineWriter::write(const void* bytes, std::size_t count)
{
    if (!isOpen())
        throw IoError(m_name, EBADF);
    const auto* data = static_cast<const char*>(bytes);
    if (m_buffer.size() + count > bufferCapacity) {
        flush();
        if (count >= bufferCapacity) {
            writeFully(m_fd, data, count, m_name);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), data, data + count);
}

void LineWriter::writeLine(std::string_view text)
{
    write(text);
    write("\r\n", 2);
}

void LineWriter::flush()
{
    if (m_buffer.empty())
        return;
    // What could not be written is lost either way; dropping it keeps a later
    // close from reporting the same failure twice.
    struct ClearOnExit {
        std::vector<char>& buffer;
        ~ClearOnExit() { buffer.clear(); }
    } clearOnExit{m_buffer};
    writeFully(m_fd, m_buffer.data(), m_buffer.size(), m_name);
}

void LineWriter::close()
{
    if (!isOpen())
        return;
    const int fd = m_fd;
    try {
        flush();
    } catch (const IoError&) {
        ::close(fd);
        m_fd = -1;
        throw;
    }
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw IoError(m_name, errno);
}

} // namespace platform
