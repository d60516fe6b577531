#pragma once
// A converted file being written. The bytes go to a new file beside the
// output name, which takes the name only when the file is complete, so that
// an older file of that name stays as it was until then, also when writing
// fails half-way. The new file keeps the permissions and group of the file it
// replaces; a new one gets 0666 less the umask. A symbolic link is written
// through to its target, and a device or a named pipe is written straight into.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/linewriter.h"
#include "platform/writebehind.h"

// A failure to create, write or finish the output file; it names the output,
// not the file beside it.
class OutputError : public platform::IoError {
public:
    using platform::IoError::IoError;
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // an unfinished file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts a new file for name (relative names resolve against the current directory).
    void create(const std::string& name);
    // Writes straight into a copy of the open descriptor fd (standard output),
    // named name in messages: nothing to rename, and what was written stays.
    void createOnDescriptor(int fd, const std::string& name);
    void write(const void* bytes, std::size_t count);
    // Room for count bytes at the file's end, to build a record in place; what
    // append() then counts of it belongs to the file.
    [[nodiscard]] unsigned char* reserve(std::size_t count);
    void append(std::size_t count) { m_used += count; }
    // Records with a known place can be written there by several threads at
    // once, into a file of our own with nothing in it yet; a device, a pipe
    // or standard output takes its bytes in order only.
    [[nodiscard]] bool takesPlacedWrites() const;
    // Writes count bytes at offset of the file, past the buffer; safe from
    // several threads at once. Throws OutputError; the file stays to be discarded.
    void writeAt(const void* bytes, std::size_t count, std::int64_t offset) const;
    // After writes into places: the bytes written next follow end.
    void continueAt(std::int64_t end);
    // Completes the file: it now has the name, replacing an older file.
    void commit();
    // Drops the unfinished file; the name keeps what it had.
    void discard() noexcept;
    [[nodiscard]] bool isOpen() const { return !m_tempName.empty(); }
    [[nodiscard]] const std::string& name() const { return m_name; }

private:
    [[noreturn]] void fail(const platform::IoError& error);
    // written: the file the bytes go to; direct: a device, a pipe or an open descriptor, never renamed or removed.
    void startWriting(int fd, const std::string& written, bool direct);
    // Hands the buffer over to be written; the next one has room for at least next bytes.
    void flush(std::size_t next = 0);

    platform::LineWriter m_writer;
    // Large writes cost the system less per byte. A full buffer is written on
    // a thread of its own while the pass fills the next one.
    platform::WriteBehind m_behind;
    platform::WriteBehind::Buffer m_buffer;
    std::size_t m_used = 0;
    std::string m_name;
    std::string m_tempName;  // the file written: beside the target, or the device itself
    std::string m_target;    // what the finished file replaces
    bool m_direct = false;
    int m_fd = -1;  // the descriptor written, for writes into places
};

// Whether name and the file named other are the same file, however spelled.
[[nodiscard]] bool SameFile(const std::string& name, const std::string& other);
