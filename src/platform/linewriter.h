#pragma once
// A buffered output file: text lines end in CR LF; raw bytes can be written too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes all count bytes to fd, again after a short write or a signal;
// returns 0 or the errno of the failure. A stop ends a write that waits
// (EINTR), and one cut short by it.
[[nodiscard]] int writeAllBytes(int fd, const void* bytes, std::size_t count) noexcept;

class LineWriter {
public:
    LineWriter() = default;
    ~LineWriter();  // closes without throwing; call close() to see errors
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Creates or truncates the file; throws IoError.
    void open(const std::string& path);
    // Takes over fd, a file just created for writing (path names it in
    // errors). Nothing is truncated: on ext4 a truncated file is flushed to
    // disk when it is closed, which a fresh temporary file has no need of.
    void adopt(int fd, const std::string& path);
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] const std::string& name() const { return m_name; }

    void write(std::string_view bytes);
    void write(const void* bytes, std::size_t count);
    // Writes the text followed by CR LF.
    void writeLine(std::string_view text);
    // Flushes and closes; throws IoError when the data could not be written.
    void close();

private:
    void flush();

    int m_fd = -1;
    std::string m_name;
    std::vector<char> m_buffer;
};

} // namespace platform
