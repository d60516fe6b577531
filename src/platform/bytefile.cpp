/*
 * Reads a file or a stream through one window of bytes, m_buffer, which holds m_bufferLength bytes
 * starting at file offset m_bufferStart. A seek only sets m_pos; the next read or peek compares it
 * with the window and moves the window if needed. Regular files are filled by offset and can go
 * either way, while streams are fed by a ReadAhead object and their window only moves forward.
 * Opening either kind closes what was open before, and closing returns the object to its empty
 * state.
 */
#include "platform/bytefile.h"

#include "platform/errors.h"
#include "platform/filesys.h"
#include "platform/readahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Large enough that a whole screen of records, or a long run of records read
// one by one, comes from memory.
constexpr std::size_t bufferCapacity = std::size_t{1} << 20;

} // namespace

// Works on a duplicate of fd, so close() here leaves the caller's descriptor open. F_DUPFD_CLOEXEC
// also keeps the duplicate from passing to a program started by exec. The read-ahead is created
// last, once the descriptor is ready.
void ByteFile::openStream(int fd, const std::string& name)
{
    close();
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        throw IoError(name, errno);
    m_fd = own;
    m_name = name;
    m_buffer.resize(bufferCapacity);
    m_stream = true;
    widenPipe(own);
    m_ahead = std::make_unique<ReadAhead>(own, name);
}

// Appends behind the bytes already held, so there must be free room: a take of 0 bytes is
// understood as the end of the stream. m_size grows with each piece and is therefore no final size
// until m_ended is set.
bool ByteFile::receive()
{
    const std::size_t n = m_ahead->take(m_buffer.data() + m_bufferLength, m_buffer.size() - m_bufferLength);
    if (n == 0) {
        m_ended = true;
        return false;
    }
    m_bufferLength += n;
    m_size += static_cast<std::int64_t>(n);
    return true;
}

// For example, with 1000 bytes held from offset 1000 and position 2500, the first loop drops them
// and receives at 2000. If 700 bytes come, the window ends at 2700, from is 500, and the last 200
// bytes move to the front as the new start 2500. The second loop then fills up behind them.
void ByteFile::fillStream(std::int64_t position)
{
    if (position < m_bufferStart)
        throw IoError(m_name, ESPIPE);
    // Bytes before position are done with; those not come yet are read and dropped.
    while (position > m_bufferStart + static_cast<std::int64_t>(m_bufferLength) && !m_ended) {
        m_bufferStart += static_cast<std::int64_t>(m_bufferLength);
        m_bufferLength = 0;
        receive();
    }
    const std::int64_t end = m_bufferStart + static_cast<std::int64_t>(m_bufferLength);
    // When the stream ended before position, min makes from the whole length, so the window
    // becomes empty at the stream's end instead of from pointing past the data.
    const auto from = static_cast<std::size_t>(std::min(position, end) - m_bufferStart);
    std::memmove(m_buffer.data(), m_buffer.data() + from, m_bufferLength - from);
    m_bufferLength -= from;
    m_bufferStart += static_cast<std::int64_t>(from);
    while (m_bufferLength < m_buffer.size() && !m_ended)
        receive();
}

// Alternates between copying from the window and filling it at m_pos, so a count larger than the
// buffer is served in several rounds. A short result means the stream has ended.
std::size_t ByteFile::readStream(unsigned char* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t bufferEnd = m_bufferStart + static_cast<std::int64_t>(m_bufferLength);
        if (m_pos >= m_bufferStart && m_pos < bufferEnd) {
            const auto offset = static_cast<std::size_t>(m_pos - m_bufferStart);
            const std::size_t n = std::min(count - done, m_bufferLength - offset);
            std::memcpy(out + done, m_buffer.data() + offset, n);
            done += n;
            m_pos += static_cast<std::int64_t>(n);
            continue;
        }
        if (m_ended)
            break;
        fillStream(m_pos);
    }
    return done;
}

bool ByteFile::streamEnded()
{
    if (!m_stream)
        return m_pos >= m_size;
    if (m_pos < m_bufferStart + static_cast<std::int64_t>(m_bufferLength))
        return false;
    if (!m_ended)
        fillStream(m_pos);
    // After the fill, a position still at or past the window's end can only mean that the stream
    // stopped before it.
    return m_pos >= m_bufferStart + static_cast<std::int64_t>(m_bufferLength);
}

ByteFile::~ByteFile()
{
    close();
}

// Leaves other as a closed, empty file: its descriptor becomes -1, so its destructor closes
// nothing. The ReadAhead object changes owner by pointer and keeps its address. A moved-from
// string or vector has no specified content, hence the explicit clears.
ByteFile::ByteFile(ByteFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_name(std::move(other.m_name)),
      m_size(std::exchange(other.m_size, 0)),
      m_pos(std::exchange(other.m_pos, 0)),
      m_buffer(std::move(other.m_buffer)),
      m_bufferStart(std::exchange(other.m_bufferStart, 0)),
      m_bufferLength(std::exchange(other.m_bufferLength, 0)),
      m_stream(std::exchange(other.m_stream, false)),
      m_ended(std::exchange(other.m_ended, false)),
      m_ahead(std::move(other.m_ahead))
{
    other.m_name.clear();
    other.m_buffer.clear();
}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept
{
    if (this != &other) {
        // The target's own read-ahead and descriptor must end before the members are overwritten,
        // or the descriptor would leak.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_name = std::move(other.m_name);
        m_size = std::exchange(other.m_size, 0);
        m_pos = std::exchange(other.m_pos, 0);
        m_buffer = std::move(other.m_buffer);
        m_bufferStart = std::exchange(other.m_bufferStart, 0);
        m_bufferLength = std::exchange(other.m_bufferLength, 0);
        m_stream = std::exchange(other.m_stream, false);
        m_ended = std::exchange(other.m_ended, false);
        m_ahead = std::move(other.m_ahead);
        other.m_name.clear();
        other.m_buffer.clear();
    }
    return *this;
}

// The members are set only after the file has been opened, so a throw leaves the object closed.
// The size is taken once here, and read() and peek() stop at it even if the file grows later.
void ByteFile::open(const std::string& path)
{
    close();
    struct stat info {};
    const int fd = openFileForReading(path, info);

    m_fd = fd;
    m_name = path;
    m_size = static_cast<std::int64_t>(info.st_size);
    m_pos = 0;
    m_buffer.resize(bufferCapacity);
    m_bufferStart = 0;
    m_bufferLength = 0;
}

// m_name is kept, so an IoError from a later call on the closed object still carries the last
// name.
void ByteFile::close()
{
    // The thread reading ahead ends before its descriptor goes.
    m_ahead.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_pos = 0;
    m_bufferStart = 0;
    m_bufferLength = 0;
    m_stream = false;
    m_ended = false;
    // Give the megabyte back: a closed file object may live on in the state.
    std::vector<unsigned char>().swap(m_buffer);
}

// Does not touch the window. For a stream, a seek to before the window is therefore accepted here,
// and it is the later fill that throws ESPIPE.
void ByteFile::seek(std::int64_t position)
{
    if (!isOpen())
        throw IoError(m_name, EBADF);
    if (position < 0)
        throw IoError(m_name, EINVAL);
    m_pos = position;
}

// For a regular file position must not exceed m_size, or wanted would wrap to a huge count; the
// callers check this first.
void ByteFile::fill(std::int64_t position)
{
    if (m_stream) {
        fillStream(position);
        return;
    }
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(m_buffer.size()), m_size - position));
    m_bufferStart = position;
    // Emptied before reading: if readFully throws, the old bytes must not pass for those at the
    // new start.
    m_bufferLength = 0;
    m_bufferLength = readFully(m_fd, m_buffer.data(), wanted, position, m_name);
}

std::size_t ByteFile::read(void* buffer, std::size_t count)
{
    if (!isOpen())
        throw IoError(m_name, EBADF);
    if (m_stream)
        return readStream(static_cast<unsigned char*>(buffer), count);
    if (m_pos >= m_size || count == 0)
        return 0;

    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t remaining =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_size - m_pos));
    std::size_t done = 0;

    while (remaining > 0) {
        const std::int64_t bufferEnd = m_bufferStart + static_cast<std::int64_t>(m_bufferLength);
        if (m_pos >= m_bufferStart && m_pos < bufferEnd) {
            const auto offset = static_cast<std::size_t>(m_pos - m_bufferStart);
            const std::size_t n = std::min(remaining, m_bufferLength - offset);
            // With a window of 1048576 bytes from 0, a read of 200 at 1048500 finds only 76, so
            // the window moves to 1048500. The offset test prevents an endless loop, since the
            // offset is 0 after the move; the done test limits this to reads that have not copied
            // anything yet.
            if (n < remaining && done == 0 && remaining < m_buffer.size() && offset > 0) {
                // A record across the window's end: move the window to the record, so
                // that the usual seek back to just after its delimiter stays inside it.
                fill(m_pos);
                continue;
            }
            std::memcpy(out + done, m_buffer.data() + offset, n);
            done += n;
            remaining -= n;
            m_pos += static_cast<std::int64_t>(n);
            continue;
        }
        if (remaining >= m_buffer.size()) {
            // A block larger than the buffer goes straight to the caller.
            const std::size_t n = readFully(m_fd, out + done, remaining, m_pos, m_name);
            done += n;
            m_pos += static_cast<std::int64_t>(n);
            break;
        }
        // Reading backwards (a viewer paging up) should stay in memory too, so a
        // window below the current one ends where this read ends.
        std::int64_t start = m_pos;
        // For example, a read of 100 bytes at 4999000 below a window starting at 5000000 puts the
        // new start at 4999100 - 1048576 = 3950524. Since remaining is smaller than the buffer
        // here, m_pos still falls inside the new window.
        if (m_bufferLength > 0 && m_pos < m_bufferStart)
            start = std::max<std::int64_t>(
                0, m_pos + static_cast<std::int64_t>(remaining) - static_cast<std::int64_t>(m_buffer.size()));
        fill(start);
        if (m_pos >= m_bufferStart + static_cast<std::int64_t>(m_bufferLength))
            break;  // the file has shrunk since it was opened
    }
    return done;
}

std::span<const unsigned char> ByteFile::peek(std::size_t count)
{
    if (!isOpen())
        throw IoError(m_name, EBADF);
    if (m_stream)
        return peekStream(count);
    if (m_pos >= m_size || count == 0)
        return {};
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(std::min(count, m_buffer.size())), m_size - m_pos));
    const std::int64_t bufferEnd = m_bufferStart + static_cast<std::int64_t>(m_bufferLength);
    // A request only partly in the window refills from m_pos, because the span returned has to be
    // contiguous.
    if (m_pos < m_bufferStart || m_pos + static_cast<std::int64_t>(wanted) > bufferEnd)
        fill(m_pos);
    const auto offset = static_cast<std::size_t>(m_pos - m_bufferStart);
    return {m_buffer.data() + offset, std::min(wanted, m_bufferLength - std::min(offset, m_bufferLength))};
}

std::span<const unsigned char> ByteFile::peekStream(std::size_t count)
{
    const std::size_t wanted = std::min(count, m_buffer.size());
    const std::int64_t bufferEnd = m_bufferStart + static_cast<std::int64_t>(m_bufferLength);
    // Once the stream has ended no fill can add bytes, so the window is used as it is and the span
    // may be shorter than asked for.
    if (!m_ended && (m_pos < m_bufferStart || m_pos + static_cast<std::int64_t>(wanted) > bufferEnd))
        fillStream(m_pos);
    if (m_pos < m_bufferStart || m_pos >= m_bufferStart + static_cast<std::int64_t>(m_bufferLength))
        return {};
    const auto offset = static_cast<std::size_t>(m_pos - m_bufferStart);
    return {m_buffer.data() + offset, std::min(wanted, m_bufferLength - offset)};
}

std::size_t ByteFile::readAt(std::int64_t offset, void* buffer, std::size_t count)
{
    if (!isOpen())
        throw IoError(m_name, EBADF);
    if (m_stream) {
        // A stream cannot be read by offset, so here the position does move and the bytes pass
        // through the buffer. Offsets must go forward or stay within what the window still holds.
        seek(offset);
        return readStream(static_cast<unsigned char*>(buffer), count);
    }
    if (offset < 0)
        throw IoError(m_name, EINVAL);
    return readFully(m_fd, static_cast<unsigned char*>(buffer), count, offset, m_name);
}

// Device and inode number together identify a file, so links and relative paths compare equal. A
// closed object or a path that cannot be queried gives false.
bool ByteFile::isSameFileAs(const std::string& path) const
{
    struct stat open {};
    struct stat named {};
    return m_fd >= 0 && ::fstat(m_fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace platform
