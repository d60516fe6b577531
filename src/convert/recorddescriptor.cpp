/*
 * Walks input in which a 4-byte word giving a length precedes each record and, in the blocked
 * form, each block of records too. m_position alone drives the walk: enterBlock() steps into the
 * next block when the current one is used up, descriptor() checks the word at the position, and
 * next() copies the record's bytes out and moves on. The first bad word is kept as a fault that
 * ends the walk until rewind(). SurveyDescriptors hands that fault back as a value,
 * DescriptorRecords throws it as an IoError.
 */
#include "convert/recorddescriptor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/bytefile.h"
#include "platform/errors.h"

namespace {

constexpr std::size_t WordSize = 4;

std::string at(const char* kind, std::int64_t offset)
{
    return std::string(kind) + " bei Byte " + std::to_string(offset) + ": ";
}

} // namespace

std::int64_t FileDescriptorInput::size() const
{
    // A stream's end is known once it has been read: until then it lies past every record.
    if (m_file.isStream() && !m_file.streamEnded())
        return std::numeric_limits<std::int64_t>::max();
    return m_file.size();
}

std::size_t FileDescriptorInput::readAt(std::int64_t position, unsigned char* bytes, std::size_t count)
{
    m_file.seek(position);
    return m_file.read(bytes, count);
}

std::size_t MemoryDescriptorInput::readAt(std::int64_t position, unsigned char* bytes, std::size_t count)
{
    if (position < 0 || position >= size())
        return 0;
    const auto start = static_cast<std::size_t>(position);
    const std::size_t got = std::min(count, m_bytes.size() - start);
    std::memcpy(bytes, m_bytes.data() + start, got);
    return got;
}

RecordDescriptorReader::RecordDescriptorReader(DescriptorInput& input, DescriptorFormat format,
                                               DescriptorWords words)
    : m_input(input), m_format(format), m_words(words)
{
    // Even with payloadLength the data is at most 65535 bytes (0xFFFF plus 4, less the 4 of the
    // word), so the resize in next() stays within this reserve.
    m_record.reserve(MaxDescribedRecord);
}

void RecordDescriptorReader::rewind()
{
    m_position = 0;
    m_blockEnd = 0;
    m_recordOffset = 0;
    m_fault.reset();
}

void RecordDescriptorReader::setFault(std::int64_t offset, const std::string& text)
{
    m_fault = DescriptorFault{offset, text};
}

std::optional<std::size_t> RecordDescriptorReader::descriptor(const char* kind, std::int64_t limit,
                                                              const char* limitName)
{
    const std::int64_t offset = m_position;
    unsigned char word[WordSize] = {};
    const std::int64_t room = limit - offset;
    // The room is tested before reading, so that a word is never pieced together from the last
    // bytes of one block and the first of the next.
    if (room < static_cast<std::int64_t>(WordSize) ||
        m_input.readAt(offset, word, WordSize) != WordSize) {
        setFault(offset, at(kind, offset) + "unvollständig am " + limitName + "!");
        return std::nullopt;
    }
    const std::size_t written =
        m_words.littleEndian ? std::size_t{word[1]} << 8 | word[0] : std::size_t{word[0]} << 8 | word[1];
    // Both ways of counting end in a length that includes the word: 00 54 gives 84, and so does 00
    // 50 with payloadLength (80 + 4).
    const std::size_t length = m_words.payloadLength ? written + WordSize : written;
    // Below 4, the subtraction of WordSize in next() would wrap round to a huge size.
    if (length < WordSize) {
        setFault(offset, at(kind, offset) + "Länge " + std::to_string(written) + " kleiner als 4!");
        return std::nullopt;
    }
    if (word[2] != 0 || word[3] != 0) {
        setFault(offset, at(kind, offset) + "reservierte Bytes nicht null!");
        return std::nullopt;
    }
    // Where the limit is the size of a stream not yet read to its end, this test passes, and a
    // cut-off record shows only when next() gets fewer bytes than announced.
    if (static_cast<std::int64_t>(length) > room) {
        setFault(offset, at(kind, offset) + "Länge " + std::to_string(written) + " reicht über das " + limitName +
                             " hinaus!");
        return std::nullopt;
    }
    return length;
}

// Steps over finished blocks to the next one that holds a record; false at
// the end of the input or at a fault.
bool RecordDescriptorReader::enterBlock()
{
    // A loop, because a block may be empty: a word of length 4 puts m_blockEnd right behind
    // itself, and the next block word is read at once. Leaving at the input's end sets no fault,
    // which tells a normal end from a broken one.
    while (m_position >= m_blockEnd) {
        if (m_position >= m_input.size())
            return false;
        const auto length = descriptor("BDW", m_input.size(), "Dateiende");
        if (!length)
            return false;
        m_blockEnd = m_position + static_cast<std::int64_t>(*length);
        m_position += WordSize;
    }
    return true;
}

std::optional<std::span<const unsigned char>> RecordDescriptorReader::next()
{
    if (m_fault)
        return std::nullopt;
    std::int64_t limit = m_input.size();
    const char* limitName = "Dateiende";
    if (m_format == DescriptorFormat::Blocks) {
        if (!enterBlock())
            return std::nullopt;
        limit = m_blockEnd;
        limitName = "Blockende";
    } else if (m_position >= limit) {
        return std::nullopt;
    }
    const auto length = descriptor("RDW", limit, limitName);
    if (!length)
        return std::nullopt;
    m_recordOffset = m_position + static_cast<std::int64_t>(WordSize);
    // A word of length 4 announces an empty record: next() then returns an empty span, which is a
    // record and not the end.
    m_record.resize(*length - WordSize);
    if (m_input.readAt(m_recordOffset, m_record.data(), m_record.size()) != m_record.size()) {
        // The input got shorter while it was read.
        setFault(m_position, at("RDW", m_position) + "unvollständig am Dateiende!");
        return std::nullopt;
    }
    m_position += static_cast<std::int64_t>(*length);
    return std::span<const unsigned char>(m_record);
}

DescriptorSurvey SurveyDescriptors(DescriptorInput& input, DescriptorFormat format, DescriptorWords words)
{
    DescriptorSurvey survey;
    RecordDescriptorReader reader(input, format, words);
    while (const auto record = reader.next()) {
        ++survey.records;
        survey.longest = std::max(survey.longest, record->size());
    }
    survey.fault = reader.fault();
    return survey;
}

DescriptorRecords::DescriptorRecords(platform::ByteFile& file, DescriptorFormat format, std::string fileName,
                                     DescriptorWords words)
    : m_input(file), m_reader(m_input, format, words), m_fileName(std::move(fileName))
{
}

std::optional<std::span<const unsigned char>> DescriptorRecords::next()
{
    auto record = m_reader.next();
    if (!record && m_reader.fault())
        throw platform::IoError(m_fileName, m_reader.fault()->text);
    return record;
}
