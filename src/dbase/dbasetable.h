#pragma once
// An open dBase table: the handle its opening returns. It holds the table's
// own header figures, field descriptors, record buffer and the record the
// browser shows, so that a table open beside a data file, or several tables
// open at once, never share a figure.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bytefile.h"
#include "platform/text.h"

namespace dbase {

struct Field {
    // Up to the first zero byte of the 11-byte name area; a name without one
    // keeps all 11 bytes.
    platform::Text<11> Name;
    char Kind = 0;               // 'C', 'D', 'L', 'M' or 'N'
    std::uint8_t Width = 0;
    std::uint8_t Decimals = 0;
    std::int16_t Offset = 0;     // first byte within a record; the deletion flag is byte 0
};

// One record of a table as its reader hands it out: the stored bytes with the
// deletion flag first, zero bytes of the data read as blanks. The reader sizes
// it to the table's record length, so the same record serves every read of a
// pass without allocating.
struct Record {
    std::vector<unsigned char> Bytes;

    [[nodiscard]] bool Deleted() const { return !Bytes.empty() && Bytes[0] == '*'; }
    // The data part, without the deletion flag.
    [[nodiscard]] std::span<const unsigned char> Data() const
    {
        return Bytes.empty() ? std::span<const unsigned char>() : std::span<const unsigned char>(Bytes).subspan(1);
    }
};

struct Table {
    // The name the table was opened by; the pass compares its output with it.
    std::string Name;
    platform::ByteFile File;
    std::array<unsigned char, 32> Header{};
    bool HasMemo = false;
    std::int32_t RecordCount = 0;
    // Read as unsigned 16-bit values; the reader refuses what the record
    // buffers or the header read cannot hold, so both stay small.
    std::int32_t HeaderLength = 0;
    std::int32_t RecordLength = 0;  // with the deletion flag
    std::int16_t FieldCount = 0;
    std::vector<Field> Fields;
    std::vector<unsigned char> Buffer;  // the last record read, raw
    // The file's size at open, or when the info window last asked.
    std::int64_t FileSize = 0;
    // The record the browser shows (from 1); 0: none, as in a table without records.
    std::int32_t Position = 0;

    // Bytes of a record without its deletion flag.
    [[nodiscard]] std::int32_t DataLength() const { return RecordLength > 0 ? RecordLength - 1 : 0; }
};

// A table that cannot be opened or read: the reader's code (see dbasereader.h)
// and its message.
class TableError : public std::runtime_error {
public:
    TableError(int code, const std::string& text) : std::runtime_error(text), m_code(code) {}
    [[nodiscard]] int code() const { return m_code; }

private:
    int m_code;
};

} // namespace dbase
