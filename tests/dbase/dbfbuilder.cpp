/*
 * Puts a table together as one string: header, records, tail. Version 2 gets its own header
 * layout, every other version number the version 3 one. Figures set in the spec go into the header
 * unchecked, even where they contradict the fields or records, which is how broken tables are
 * made.
 */
#include "dbfbuilder.h"

#include <algorithm>

namespace {

void putWord(std::string& bytes, std::size_t at, std::int64_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Low word first, each word low byte first: 70000 (0x11170) becomes 70 11 01 00.
void putLong(std::string& bytes, std::size_t at, std::int64_t value)
{
    putWord(bytes, at, value);
    putWord(bytes, at + 2, value >> 16);
}

int widthSum(const std::vector<DbfFieldSpec>& fields)
{
    int sum = 0;
    for (const DbfFieldSpec& field : fields)
        sum += field.width;
    return sum;
}

std::string descriptor(const DbfFieldSpec& field, std::size_t size, std::size_t widthAt, std::size_t decimalsAt)
{
    std::string bytes(size, '\0');
    // A name longer than 11 bytes is cut, so it cannot run into the kind at byte 11; a shorter one
    // keeps zero bytes behind it.
    std::copy_n(field.name.begin(), std::min<std::size_t>(field.name.size(), 11), bytes.begin());
    bytes[11] = field.kind;
    bytes[widthAt] = static_cast<char>(field.width);
    bytes[decimalsAt] = static_cast<char>(field.decimals);
    return bytes;
}

std::string version3Header(const DbfSpec& spec, std::int64_t count, int recordLength)
{
    std::string bytes(32, '\0');
    bytes[0] = static_cast<char>(spec.version);
    bytes[1] = 96;  // the date of the last change: 1996-12-22
    bytes[2] = 12;
    bytes[3] = 22;
    for (const DbfFieldSpec& field : spec.fields)
        bytes += descriptor(field, 32, 16, 17);
    if (spec.terminator)
        bytes += static_cast<char>(*spec.terminator);
    // Without a set length the header counts itself: SampleFields with a terminator gives 32 + 3 *
    // 32 + 1 = 129. A set length below the real size changes only the figure, no bytes are cut.
    const int headerLength = spec.headerLength.value_or(static_cast<int>(bytes.size()));
    putLong(bytes, 4, count);
    putWord(bytes, 8, headerLength);
    putWord(bytes, 10, recordLength);
    if (static_cast<int>(bytes.size()) < headerLength && spec.padHeader)
        bytes.resize(static_cast<std::size_t>(headerLength), '\0');
    return bytes;
}

std::string version2Header(const DbfSpec& spec, std::int64_t count, int recordLength)
{
    std::string bytes(8, '\0');
    bytes[0] = 2;
    // The count has just two bytes here, so one above 65535 loses its upper bits.
    putWord(bytes, 1, count);
    putWord(bytes, 6, recordLength);
    for (const DbfFieldSpec& field : spec.fields)
        bytes += descriptor(field, 16, 12, 15);
    if (spec.terminator)
        bytes += static_cast<char>(*spec.terminator);
    // 521 is 8 + 32 * 16 + 1: the start, 32 descriptors and the terminator. More fields make the
    // header longer.
    bytes.resize(std::max<std::size_t>(bytes.size(), 521), '\0');
    return bytes;
}

} // namespace

std::string BuildDbf(const DbfSpec& spec)
{
    const std::int64_t count = spec.recordCount.value_or(static_cast<std::int64_t>(spec.records.size()));
    // The 1 is the deletion flag; SampleFields gives 1 + 10 + 8 + 1 = 20.
    const int recordLength = spec.recordLength.value_or(1 + widthSum(spec.fields));
    std::string bytes = spec.version == 2 ? version2Header(spec, count, recordLength)
                                          : version3Header(spec, count, recordLength);
    for (const std::string& record : spec.records)
        bytes += record;
    return bytes + spec.tail;
}

std::string DbfRecord(const std::vector<DbfFieldSpec>& fields, const std::vector<std::string>& values, char flag)
{
    std::string record(1, flag);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Missing values become blanks and longer ones are cut, so a record has the length its
        // fields ask for.
        std::string value = i < values.size() ? values[i] : std::string();
        value.resize(static_cast<std::size_t>(fields[i].width), ' ');
        record += value;
    }
    return record;
}

std::vector<DbfFieldSpec> SampleFields()
{
    return {{"NAME", 'C', 10, 0}, {"PREIS", 'N', 8, 2}, {"AKTIV", 'L', 1, 0}};
}
