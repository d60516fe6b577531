/*
 * Turns a dBase file into a Table and its records into texts. OpenTable reads the start of the
 * file and hands the bytes to ParseHeader, which picks the version by the first byte and fills the
 * counts, the fields and the record buffer. SplitRecord calls ReadRecord, which seeks and reads
 * one record into the table's Buffer, and then cuts the values out of that same Buffer, so the
 * read must come directly before the cutting. A refused header leaves OpenTable as a TableError,
 * while ReadRecord and SplitRecord return a code, 0 meaning success.
 */
#include "dbase/dbasereader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/charsets.h"
#include "platform/errors.h"
#include "platform/linewriter.h"
#include "platform/numbers.h"
#include "state/appstate.h"
#include "state/dbasetable.h"

namespace dbase {
namespace {

using platform::ansi;
using platform::rightAligned;

constexpr int Version2 = 2;
constexpr int Version3 = 3;
constexpr int Version3Memo = 0x83;
constexpr int HeaderSize = 32;
constexpr int Version3DescriptorSize = 32;
constexpr int Version2DescriptorSize = 16;
// Version 2 descriptors start right behind the record length, which lies in bytes 6 and 7.
constexpr int Version2DescriptorStart = 8;
constexpr int NameArea = 11;
constexpr double SizeFactor = 1.15;
constexpr std::size_t RuleWidth = 66;

// The layout of one descriptor: where the scan starts, its size, and where
// width and decimals lie.
struct DescriptorLayout {
    int start;
    int size;
    int widthAt;
    int decimalsAt;
};
// Name and type letter lie at the same places in both versions (bytes 0-10 and 11), so only the
// start, the size and the places of width and decimals differ.
constexpr DescriptorLayout Version3Layout{HeaderSize, Version3DescriptorSize, 16, 17};
constexpr DescriptorLayout Version2Layout{Version2DescriptorStart, Version2DescriptorSize, 12, 15};

int word(std::span<const unsigned char> bytes, std::size_t at)
{
    // Low byte first: 0x41 0x01 gives 65 + 256 = 321. The caller must make sure that at + 1 lies
    // inside the bytes.
    return bytes[at] | (bytes[at + 1] << 8);
}

std::int32_t longWord(std::span<const unsigned char> bytes, std::size_t at)
{
    // Put together unsigned, so that shifting the top byte into bit 31 does not touch a sign bit;
    // the cast afterwards gives the signed value.
    const std::uint32_t value = std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
                                (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
    return static_cast<std::int32_t>(value);
}

bool isKnownKind(char kind)
{
    return std::string_view("CDLMN").find(kind) != std::string_view::npos;
}

// One descriptor; the running offset moves on by its width. Returns 0 or 129.
int parseDescriptor(std::span<const unsigned char> src, const DescriptorLayout& layout,
                    std::int32_t& runningOffset, Field& field)
{
    // A name without its zero byte ends with the name area.
    const auto nameArea = src.first(NameArea);
    const auto nul = std::find(nameArea.begin(), nameArea.end(), 0);
    field.Name = std::string_view(reinterpret_cast<const char*>(nameArea.data()),
                                  static_cast<std::size_t>(nul - nameArea.begin()));
    field.Kind = static_cast<char>(src[11]);
    field.Width = src[static_cast<std::size_t>(layout.widthAt)];
    field.Decimals = src[static_cast<std::size_t>(layout.decimalsAt)];
    // The narrowing loses nothing: with 128 descriptors of at most 255 bytes each, the last offset
    // is at most 1 + 127 * 255 = 32386.
    field.Offset = static_cast<std::int16_t>(runningOffset);
    runningOffset += field.Width;
    // The field is filled in even when its type is refused; the scan then stops with this code.
    return isKnownKind(field.Kind) ? 0 : WrongFieldType;
}

bool endsDescriptors(unsigned char byte)
{
    return byte == DescriptorEnd || byte == DescriptorEndLf;
}

// The descriptors up to their end byte, within the bytes read and at most 128.
int scanDescriptors(std::span<const unsigned char> bytes, const DescriptorLayout& layout,
                    std::vector<Field>& fields)
{
    // Offsets start at 1 because byte 0 of a record is its flag. Fields of widths 10 and 5 get the
    // offsets 1 and 11.
    std::int32_t runningOffset = 1;
    std::size_t p = static_cast<std::size_t>(layout.start);
    const auto size = static_cast<std::size_t>(layout.size);
    for (;;) {
        if (p >= bytes.size())
            return NotDbase;  // no end byte where a descriptor could begin
        // Tested before the limits below, so an end byte is accepted as the very last byte read
        // and also directly after the 128th descriptor.
        if (endsDescriptors(bytes[p]))
            return 0;
        // A descriptor must lie whole within the bytes read, since parseDescriptor reads at fixed
        // places without checking.
        if (fields.size() == MaxDescriptors || p + size > bytes.size())
            return NotDbase;
        Field field;
        const int code = parseDescriptor(bytes.subspan(p, size), layout, runningOffset, field);
        fields.push_back(field);
        if (code != 0)
            return code;
        p += size;
    }
}

// The record length must leave room for the flag and fit the record buffers.
bool recordLengthFits(int recordLength)
{
    return recordLength >= 1 && recordLength <= RecBufSize;
}

int parseLayout(std::span<const unsigned char> bytes, Table& table, const DescriptorLayout& layout,
                int recordLengthAt)
{
    table.RecordLength = word(bytes, static_cast<std::size_t>(recordLengthAt));
    if (!recordLengthFits(table.RecordLength))
        return WrongRecordLength;
    std::copy_n(bytes.begin(), HeaderSize, table.Header.begin());
    // Collected apart from the table, so a scan that fails halfway never leaves part of a field
    // list in it.
    std::vector<Field> fields;
    const int code = scanDescriptors(bytes, layout, fields);
    if (code != 0)
        return code;
    table.Fields = std::move(fields);
    table.FieldCount = static_cast<std::int16_t>(table.Fields.size());
    // A Buffer that is not empty marks the table as readable: ReadRecord refuses an empty one, and
    // its size is the number of bytes read per record.
    table.Buffer.assign(static_cast<std::size_t>(table.RecordLength), 0);
    return 0;
}

int parseVersion3(std::span<const unsigned char> bytes, Table& table)
{
    // Must come first, because the count, the header length and the record length are taken from
    // bytes 4 to 11 without further checks.
    if (bytes.size() < HeaderSize)
        return NotDbase;
    table.RecordCount = longWord(bytes, 4);
    table.HeaderLength = word(bytes, 8);
    // The first record lies behind the descriptors' end byte, and within what was read.
    if (table.HeaderLength <= HeaderSize || std::cmp_less(bytes.size(), table.HeaderLength))
        return NotDbase;
    return parseLayout(bytes, table, Version3Layout, 10);
}

int parseVersion2(std::span<const unsigned char> bytes, Table& table)
{
    // Version 2 headers have a fixed length here, so it is set rather than read from the bytes.
    table.HeaderLength = Version2HeaderLength;
    if (std::cmp_less(bytes.size(), Version2HeaderLength))
        return NotDbase;
    // Version 2 keeps its record count in bytes 1-2.
    table.RecordCount = word(bytes, 1);
    return parseLayout(bytes, table, Version2Layout, 6);
}

void releaseTable(Table& table)
{
    // Emptying the Buffer makes ReadRecord answer FileNotOpen, and FieldCount 0 makes SplitRecord
    // return no fields.
    table.Fields.clear();
    table.Fields.shrink_to_fit();
    table.Buffer.clear();
    table.Buffer.shrink_to_fit();
    table.FieldCount = 0;
}

// The reader's code for a failed file operation.
int codeOf(const platform::IoError& error)
{
    switch (error.errnoValue()) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return NotFound;
    case EMFILE:
    case ENFILE:
        return TooManyFiles;
    case EBADF:
        return FileNotOpen;
    case EIO:
        return FileGone;
    default:
        return NotOpenForInput;
    }
}

void readHeader(Table& table)
{
    std::vector<unsigned char> bytes(MaxHeaderRead, 0);
    // read returns how many bytes it got; cutting the vector to that keeps the parser from taking
    // the zero filling of a short file for header bytes.
    bytes.resize(table.File.read(bytes.data(), bytes.size()));
    if (const int code = ParseHeader(bytes, table); code != 0)
        throw TableError(code, ErrorText(code));
}

// Zero bytes are rare in tables; memchr finds them a vector at a time.
void blankZeroBytes(unsigned char* begin, unsigned char* end)
{
    // Each search goes on behind the zero just replaced, and the loop ends when none is left or
    // the end is reached.
    for (unsigned char* p = begin; p < end;) {
        auto* zero = static_cast<unsigned char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
        if (!zero)
            return;
        *zero = ' ';
        p = zero + 1;
    }
}

} // namespace

std::string ErrorText(int code)
{
    // Codes without a text of their own, 0 among them, give the default text.
    switch (code) {
    case 1: return "Nicht gefunden";
    case 2: return "Nicht Offen für Eingabe";
    case 3: return "Nicht Offen für Ausgabe";
    case 4: return "Datei nicht geöffnet";
    case 128: return "Kein DBase_File!?";
    case 129: return "Falscher FeldTyp erkannt";
    case 130: return "Lese Satz hinter EOF";
    case 131: return "Versucht hinter EOF zu lesen";
    case 132: return "Satzlänge muss zwischen 1 und 2010 liegen!";
    case 145: return "Zugriff hinter Ende";
    case 153: return "Unerwartetes EOF";
    case 240: return "Disk Schreibe Fehler";
    case 241: return "Verzeichnis voll";
    case 243: return "Zu viele Dateien";
    case 255: return "Datei ist futsch?";
    default: return "Undefined error";
    }
}

int ParseHeader(std::span<const unsigned char> bytes, Table& table)
{
    // Released before parsing so that a Table used again keeps no old fields, and once more after
    // a failure. The counts and header bytes are not reset, so after a refusal they mean nothing.
    releaseTable(table);
    if (bytes.empty())
        return NotDbase;
    bytes = bytes.first(std::min<std::size_t>(bytes.size(), MaxHeaderRead));
    table.HasMemo = bytes[0] == Version3Memo;
    // Stands when the first byte is none of the known versions.
    int code = NotDbase;
    if (bytes[0] == Version3 || bytes[0] == Version3Memo)
        code = parseVersion3(bytes, table);
    else if (bytes[0] == Version2)
        code = parseVersion2(bytes, table);
    if (code != 0)
        releaseTable(table);
    return code;
}

std::vector<std::string> ReportLines(const Table& table, std::int64_t fileSize)
{
    const std::string rule(RuleWidth, '-');
    std::vector<std::string> lines;
    lines.push_back(ansi("   Datei Name    :  ") + table.Name);
    lines.push_back(ansi("   Satzanzahl    :  ") + std::to_string(table.RecordCount));
    lines.push_back(ansi("   Dateigröße    :  ") + std::to_string(fileSize));
    // Shown without the flag byte, as in the info window, while the table itself keeps the full
    // length for seeking.
    lines.push_back(ansi("   Satzlänge     :  ") + std::to_string(table.RecordLength - 1));
    lines.push_back(ansi("   Headergröße   :  ") + std::to_string(table.HeaderLength));
    lines.push_back(rule);
    for (std::size_t i = 0; i < table.Fields.size(); ++i) {
        const Field& field = table.Fields[i];
        // The number takes 2 columns and the name 15, so for names of at most 11 characters the
        // colon stays in one column up to field 99.
        lines.push_back(rightAligned(static_cast<std::int64_t>(i + 1), 2) + rightAligned(field.Name.view(), 15) +
                        ":  " + rightAligned(field.Width, 3));
    }
    lines.push_back(" ");
    lines.push_back(rule);
    lines.push_back(ansi("   Zandor Dbase-FileInfo"));
    lines.push_back(ansi("   Feldanzahl    :  ") + std::to_string(table.FieldCount));
    lines.push_back(rule);
    return lines;
}

Table OpenTable(const std::string& name)
{
    Table table;
    table.Name = name;
    try {
        table.File.open(name);
        readHeader(table);
    } catch (const platform::IoError& error) {
        // The operating system's reason is reduced to one of the reader's codes, so callers handle
        // a file that cannot be opened and a refused header the same way.
        const int code = codeOf(error);
        throw TableError(code, ErrorText(code));
    }
    table.FileSize = table.File.size();
    return table;
}

void WriteReport(const Table& table, const std::string& reportName)
{
    platform::LineWriter report;
    report.open(reportName);
    // Uses the size taken when the table was opened, not the size at the time of writing.
    for (const std::string& line : ReportLines(table, table.FileSize))
        report.writeLine(line);
    report.close();
}

int ReadRecord(Table& table, std::int32_t n, Record& record)
{
    if (table.Buffer.empty())
        return FileNotOpen;
    // Record numbers below 1 are no records either; the position would lie
    // before the first record.
    if (n > table.RecordCount || n < 1)
        return RecordBeyondCount;
    const std::size_t length = table.Buffer.size();
    std::size_t got = 0;
    try {
        // Records lie one after another behind the header. With a header of 161 bytes and records
        // of 51, record 3 starts at 161 + 2 * 51 = 263. The product is formed in 64 bits, so high
        // record numbers do not overflow.
        table.File.seek(std::int64_t{table.HeaderLength} + std::int64_t{n - 1} * table.RecordLength);
        got = table.File.read(table.Buffer.data(), length);
    } catch (const platform::IoError& error) {
        return codeOf(error);
    }
    record.Bytes.resize(length);
    std::copy_n(table.Buffer.begin(), length, record.Bytes.begin());
    // Starts at byte 1, which leaves the flag as stored. Only the copy in record is blanked; the
    // table's Buffer keeps its zero bytes, and fieldValue relies on them to find the end of a
    // value.
    blankZeroBytes(record.Bytes.data() + 1, record.Bytes.data() + length);
    // After a short read the bytes behind got are whatever the Buffer held before, so a caller
    // must check the code before using the record.
    return got < length ? ReadBeyondEnd : 0;
}

namespace {

// The bytes of a field in the last record read, up to its first zero byte.
// A field reaching past the record's end (widths that do not add up to the
// record length) keeps only what lies inside the record.
std::string fieldValue(const Table& table, const Field& field)
{
    const std::size_t size = table.Buffer.size();
    const auto begin = std::min<std::size_t>(static_cast<std::size_t>(field.Offset), size);
    // With a Buffer of 10 bytes, a field at offset 8 with width 5 ends at 10 instead of 13 and
    // gives two bytes. A field starting behind the end gives an empty text.
    const auto end = std::min<std::size_t>(begin + field.Width, size);
    const auto first = table.Buffer.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = std::find(first, table.Buffer.begin() + static_cast<std::ptrdiff_t>(end), 0);
    return std::string(first, last);
}

} // namespace

int SplitRecord(Table& table, std::int32_t n, bool fromDos, std::vector<ShownField>& fields)
{
    // Cleared first, so a failed read leaves an empty list and not the fields of the record
    // before.
    fields.clear();
    const auto rows = static_cast<std::size_t>(std::clamp<int>(table.FieldCount, 0, DbfRowCapacity));
    if (rows == 0)
        return 0;
    Record record;
    // The copy in record is not used further; the call matters because it fills the table's
    // Buffer, from which fieldValue takes the values.
    if (const int code = ReadRecord(table, n, record); code != 0)
        return code;
    for (std::size_t i = 0; i < rows; ++i) {
        const Field& field = table.Fields[i];
        std::string value = fieldValue(table, field);
        // Converts the bytes in place, so the value keeps its length, and the cut below works on
        // the converted text.
        if (fromDos)
            platform::oemToAnsi(reinterpret_cast<unsigned char*>(value.data()), value.size());
        value.resize(std::min<std::size_t>(value.size(), DbfTextCapacity));
        fields.push_back({field.Name.str(), std::move(value)});
    }
    return 0;
}

std::int64_t EstimatedOutSize(const Table& table)
{
    // In 64 bits: a large table must not wrap into a negative estimate.
    return std::llround(static_cast<double>(std::int64_t{table.RecordCount} * table.RecordLength) * SizeFactor);
}

} // namespace dbase
