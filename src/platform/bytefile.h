#pragma once
// An untyped, read-only file of bytes with read-count, seek, position and size.
// Reads go through a large buffer, so reading one record and seeking a little
// forward or back costs memory copies, not system calls. Positions are 64-bit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/readahead.h"

namespace platform {

class ByteFile {
public:
    ByteFile() = default;
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ByteFile(ByteFile&& other) noexcept;
    ByteFile& operator=(ByteFile&& other) noexcept;

    // Opens the file for reading; throws IoError (also for a directory).
    void open(const std::string& path);
    // Reads a stream (a pipe, a terminal: standard input) front to back
    // through the buffer, from a copy of fd. A seek back is allowed only into
    // the bytes the buffer still holds; size() counts the bytes come so far.
    void openStream(int fd, const std::string& name);
    [[nodiscard]] bool isStream() const { return m_stream; }
    // A stream: whether there is no byte at position() or after it (it waits
    // for the next byte or the end).
    [[nodiscard]] bool streamEnded();
    // Closes the file; closing a closed file does nothing.
    void close();
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] const std::string& name() const { return m_name; }
    // Whether path names this open file, however spelled and from whatever directory.
    [[nodiscard]] bool isSameFileAs(const std::string& path) const;

    [[nodiscard]] std::int64_t size() const { return m_size; }
    [[nodiscard]] std::int64_t position() const { return m_pos; }
    // Positions the file; a position past the end is allowed (reads then return 0).
    // A negative position throws IoError.
    void seek(std::int64_t position);
    // Reads up to count bytes at the position and advances it by what was read;
    // returns the number of bytes read (fewer only at the end of the file).
    std::size_t read(void* buffer, std::size_t count);
    // The bytes at the position, up to count (fewer only at the end of the
    // file), without copying them and without moving the position. They stay
    // valid until the next call. A count above the buffer's size is cut to it.
    [[nodiscard]] std::span<const unsigned char> peek(std::size_t count);
    // Reads up to count bytes at offset straight into buffer, past the file's
    // own buffer and without moving the position; fewer only at the end of the
    // file. For a walk that keeps a buffer of its own.
    std::size_t readAt(std::int64_t offset, void* buffer, std::size_t count);

private:
    void fill(std::int64_t position);
    // A stream's fill: keeps the bytes from position on, then reads on until
    // the buffer is full or the stream ends.
    void fillStream(std::int64_t position);
    std::size_t readStream(unsigned char* out, std::size_t count);
    std::span<const unsigned char> peekStream(std::size_t count);
    // Reads into the buffer's end; false at the stream's end.
    bool receive();

    int m_fd = -1;
    std::string m_name;
    std::int64_t m_size = 0;
    std::int64_t m_pos = 0;
    std::vector<unsigned char> m_buffer;
    std::int64_t m_bufferStart = 0;
    std::size_t m_bufferLength = 0;
    bool m_stream = false;
    bool m_ended = false;  // the stream's end has been read
    // A stream is read on a thread of its own while its bytes are worked on.
    std::unique_ptr<ReadAhead> m_ahead;
};

} // namespace platform
