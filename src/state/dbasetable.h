#pragma once
// The open dBase table and its field descriptors, as the shared state keeps
// them. The reader (dbase/dbasereader.h) fills and releases them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/bytefile.h"
#include "platform/text.h"

struct DbaseField {
    // Up to the first zero byte of the 11-byte name area; a name without one
    // keeps all 11 bytes.
    platform::Text<11> Name;
    char Kind = 0;               // 'C', 'D', 'L', 'M' or 'N'
    std::uint8_t Width = 0;
    std::uint8_t Decimals = 0;
    std::int16_t Offset = 0;     // first byte within a record; the deletion flag is byte 0
};

struct DbaseTable {
    // As long as the open command lets a chosen name be, so that the file
    // opened is the one chosen.
    platform::Text<100> Name;
    platform::ByteFile File;
    std::array<unsigned char, 32> Header{};
    bool IsOpen = false;
    bool HasMemo = false;
    std::int32_t RecordCount = 0;
    // Read as unsigned 16-bit values; the reader refuses what the record
    // buffers or the header read cannot hold, so both stay small.
    std::int32_t HeaderLength = 0;
    std::int32_t RecordLength = 0;  // with the deletion flag
    std::int16_t FieldCount = 0;
    std::vector<DbaseField> Fields;
    std::vector<unsigned char> Buffer;  // the last record read, raw

    // Bytes of a record without its deletion flag.
    [[nodiscard]] std::int32_t DataLength() const { return RecordLength > 0 ? RecordLength - 1 : 0; }
};

// One record of a table as its reader hands it out: the stored bytes with the
// deletion flag first, zero bytes of the data read as blanks. The reader sizes
// it to the table's record length, so the same record serves every read of a
// pass without allocating.
struct DbaseRecord {
    std::vector<unsigned char> Bytes;

    [[nodiscard]] bool Deleted() const { return !Bytes.empty() && Bytes[0] == '*'; }
    // The data part, without the deletion flag.
    [[nodiscard]] std::span<const unsigned char> Data() const
    {
        return Bytes.empty() ? std::span<const unsigned char>() : std::span<const unsigned char>(Bytes).subspan(1);
    }
};

// How many fields the browser's name and value columns hold.
constexpr int DbfRowCapacity = 70;
// Names and values shown for a record are cut to this many bytes.
constexpr int DbfTextCapacity = 130;

using DbfTexts = std::array<platform::Text<DbfTextCapacity>, DbfRowCapacity + 1>;  // index 1..70
