#pragma once
// Mainframe variable-blocked files: each record follows a 4-byte record
// descriptor word (2 bytes big-endian length including the word, 2 bytes
// zero), and in a blocked file runs of such records follow a block descriptor
// word of the same shape. The reader walks them and stops at the first word
// that does not hold, naming its byte offset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/datapass.h"

namespace platform {
class ByteFile;
}

// Where the reader's bytes come from: a file, or bytes in memory.
class DescriptorInput {
public:
    virtual ~DescriptorInput() = default;
    [[nodiscard]] virtual std::int64_t size() const = 0;
    // Up to count bytes at position; fewer only at the end.
    virtual std::size_t readAt(std::int64_t position, unsigned char* bytes, std::size_t count) = 0;
};

class FileDescriptorInput : public DescriptorInput {
public:
    explicit FileDescriptorInput(platform::ByteFile& file) : m_file(file) {}
    [[nodiscard]] std::int64_t size() const override;
    std::size_t readAt(std::int64_t position, unsigned char* bytes, std::size_t count) override;

private:
    platform::ByteFile& m_file;
};

class MemoryDescriptorInput : public DescriptorInput {
public:
    explicit MemoryDescriptorInput(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
    [[nodiscard]] std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::size_t readAt(std::int64_t position, unsigned char* bytes, std::size_t count) override;

private:
    std::span<const unsigned char> m_bytes;
};

enum class DescriptorFormat {
    Records,  // a record descriptor word before each record
    Blocks,   // a block descriptor word before each block of such records
};

// A descriptor word that stops the walk: where it starts and what is wrong.
struct DescriptorFault {
    std::int64_t offset = 0;
    std::string text;
};

// How a file's descriptor words hold their length.
struct DescriptorWords {
    bool littleEndian = false;   // low byte first, as some PC transfer tools write them
    bool payloadLength = false;  // the length leaves out the 4-byte word itself
};

// The largest record a descriptor word can announce.
constexpr std::size_t MaxDescribedRecord = 0xFFFF;

class RecordDescriptorReader {
public:
    RecordDescriptorReader(DescriptorInput& input, DescriptorFormat format, DescriptorWords words = {});

    // The next record's bytes, valid until the next call; nothing at the end
    // of the input and at a fault (fault() then says which).
    [[nodiscard]] std::optional<std::span<const unsigned char>> next();
    [[nodiscard]] const std::optional<DescriptorFault>& fault() const { return m_fault; }
    // Where the data of the record last returned starts.
    [[nodiscard]] std::int64_t recordOffset() const { return m_recordOffset; }
    // Back to the first record.
    void rewind();

private:
    // Reads the descriptor word at the position, which must end by limit;
    // its length, or nothing after recording the fault.
    std::optional<std::size_t> descriptor(const char* kind, std::int64_t limit, const char* limitName);
    bool enterBlock();
    void setFault(std::int64_t offset, const std::string& text);

    DescriptorInput& m_input;
    DescriptorFormat m_format;
    DescriptorWords m_words;
    std::int64_t m_position = 0;
    std::int64_t m_blockEnd = 0;
    std::int64_t m_recordOffset = 0;
    std::vector<unsigned char> m_record;
    std::optional<DescriptorFault> m_fault;
};

// Walks the whole input once: the number of records and the longest one, or
// the fault that stops it.
struct DescriptorSurvey {
    std::int64_t records = 0;
    std::size_t longest = 0;
    std::optional<DescriptorFault> fault;
};
[[nodiscard]] DescriptorSurvey SurveyDescriptors(DescriptorInput& input, DescriptorFormat format,
                                                DescriptorWords words = {});

// The records of a descriptor file as the data pass reads them. A word that
// does not hold ends the run with an input/output error naming fileName and
// the fault, so that the unfinished output is dropped.
class DescriptorRecords : public RecordReader {
public:
    DescriptorRecords(platform::ByteFile& file, DescriptorFormat format, std::string fileName,
                      DescriptorWords words = {});
    std::optional<std::span<const unsigned char>> next() override;

private:
    FileDescriptorInput m_input;
    RecordDescriptorReader m_reader;
    std::string m_fileName;
};
