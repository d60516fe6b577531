#include "structure/fieldstructure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "state/appstate.h"
#include "codetables/codetables.h"
#include "platform/bytesearch.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "platform/linewriter.h"
#include "platform/numbers.h"

namespace {

constexpr const char* ErrorLogName = "Error.log";
constexpr const char* WrittenLine = "Struktur (*.std) geschrieben!";
constexpr std::size_t BannerWidth = 66;
constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char CarriageReturn = 0x0D;

using platform::ansi;

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// A banner line of the structure file: the text centred in 66 characters.
std::string banner(std::string_view text)
{
    const std::size_t left = (BannerWidth - text.size()) / 2;
    std::string line(left, ' ');
    line += text;
    line.resize(BannerWidth, ' ');
    return line;
}

// The number right-aligned in width characters, in buf; cheap enough to run
// for every record.
std::string_view rightAligned(std::array<char, 24>& buf, std::int64_t value, int width)
{
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)error;
    const auto length = static_cast<std::size_t>(end - digits.data());
    const std::size_t pad = length < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - length : 0;
    std::fill_n(buf.begin(), pad, ' ');
    std::copy_n(digits.begin(), length, buf.begin() + static_cast<std::ptrdiff_t>(pad));
    return {buf.data(), pad + length};
}

constexpr std::size_t Block = platform::MaskWordSize;

// The first position in [from, to) holding byte, or to. 64 bytes are
// compared at once while they lie within the readable bytes.
std::size_t findByte(const unsigned char* bytes, std::size_t from, std::size_t to, std::size_t readable,
                     unsigned char byte)
{
    std::size_t pos = from;
    for (; pos < to && pos + Block <= readable; pos += Block) {
        if (const std::uint64_t mask = platform::wordMask(bytes + pos, byte))
            return std::min(pos + static_cast<std::size_t>(std::countr_zero(mask)), to);
    }
    for (; pos < to; ++pos)
        if (bytes[pos] == byte)
            return pos;
    return to;
}

// Calls hit(q) for every position q in [from, to) holding byte, in order.
template <class Hit>
void forEachByte(const unsigned char* bytes, std::size_t from, std::size_t to, std::size_t readable,
                 unsigned char byte, Hit&& hit)
{
    std::size_t pos = from;
    for (; pos < to && pos + Block <= readable; pos += Block) {
        std::uint64_t mask = platform::wordMask(bytes + pos, byte);
        if (to - pos < Block)
            mask &= (std::uint64_t{1} << (to - pos)) - 1;
        for (; mask != 0; mask &= mask - 1)
            hit(pos + static_cast<std::size_t>(std::countr_zero(mask)));
    }
    for (; pos < to; ++pos)
        if (bytes[pos] == byte)
            hit(pos);
}

// The working values of one scan run.
struct ScanRun {
    std::int32_t f = 1;   // field being measured
    std::int32_t L = 0;   // length counter, carried from one record to the next
    std::int32_t c = 0;   // field count of the current record
    std::int32_t M = 1;   // largest field count so far
    std::int32_t r = 1;   // current record
    std::int32_t F1 = 0;  // field count of record 1
    std::int32_t W = 0;   // records written to Error.log as wrong
    bool tooManyFieldsReported = false;
};

// One record as the byte loop sees it: bytes[start, end) are examined, end is
// the record delimiter's position, or the end of the bytes read when none
// came (a last record without delimiter, or a record longer than the buffers).
struct Record {
    const unsigned char* bytes = nullptr;
    std::size_t count = 0;  // bytes read
    std::size_t start = 0;
    std::size_t end = 0;
    bool delimited = false;
};

class FieldScan {
public:
    FieldScan(AppState& s, StructureScanDisplay& display) : m_s(s), m_display(display) {}

    void run();

private:
    void openErrorLog();
    void scanRecords();
    [[nodiscard]] Record nextRecord();
    void measure(const Record& record);
    void fieldEnd(std::int32_t width)
    {
        if (m_run.f <= MaxFields) {
            std::int16_t& kept = m_s.FieldWidths[static_cast<std::size_t>(m_run.f)];
            kept = std::max(kept, static_cast<std::int16_t>(width));
        } else {
            tooManyFields();
        }
    }
    void tooManyFields();
    void nextField()
    {
        m_run.c = ++m_run.f;
        if (m_run.c > m_run.M)
            newMaximum();
    }
    void newMaximum();
    void logWrongRecord(const Record& record);
    void finishErrorLog();
    void sumRecordLength();
    void writeStructureFile();
    void translateDelimiters();

    AppState& m_s;
    StructureScanDisplay& m_display;
    ScanRun m_run;
    int m_fieldDelim = -1;  // none
    unsigned char m_recDelim = LineFeed;
    platform::LineWriter m_errorLog;
    // The bytes of the data file from m_windowStart on, as its buffer holds them.
    std::span<const unsigned char> m_window;
    std::int64_t m_windowStart = 0;
    std::array<char, 24> m_numberText{};
};

void FieldScan::run()
{
    m_s.FieldWidths.fill(0);
    m_s.FilePos = 0;
    m_s.DataFile.seek(0);
    m_run = ScanRun{};
    m_s.MaxFieldCount = static_cast<std::int16_t>(m_run.M);
    m_recDelim = m_s.RecDelim.firstByte();
    m_fieldDelim = isNoDelimiter(m_s.FieldDelim) ? -1 : m_s.FieldDelim.firstByte();
    if (m_s.ErrLogOn == 1)
        openErrorLog();

    scanRecords();

    sumRecordLength();
    if (m_s.ErrLogOn == 1)
        finishErrorLog();
    writeStructureFile();
    m_s.FilePos = 0;
    m_s.DataFile.seek(0);
    translateDelimiters();
    m_s.RecNo = 1;
    m_s.ScanDone = 1;
}

void FieldScan::openErrorLog()
{
    m_errorLog.open(ErrorLogName);
    m_errorLog.writeLine("Datei Name        :  " + m_s.DataFileName.str());
}

void FieldScan::scanRecords()
{
    Record last;
    while (m_s.FilePos < m_s.FileSize && m_run.r <= m_s.RecCount) {
        if (m_run.r == 2)
            m_display.ShowMaxFieldCount(rightAligned(m_numberText, m_run.M, 8));
        m_display.ShowRecordNo(m_run.r);

        const Record record = nextRecord();
        if (record.count == 0)
            break;  // nothing left to read: the file has shrunk since it was measured
        measure(record);
        m_s.MaxFieldCount = static_cast<std::int16_t>(std::min(m_run.M, MaxFields));
        m_run.f = 1;
        if (m_s.ErrLogOn == 1 && m_run.r > 1 && m_run.c != m_run.F1)
            logWrongRecord(record);
        ++m_run.r;
        m_s.FilePos += static_cast<std::int64_t>(record.end) + (record.delimited ? 1 : 0);
        last = record;
    }
    // RecBuf holds the last record read, as after reading record by record.
    if (m_s.TransRead != 1 && last.count > 0)
        std::copy_n(last.bytes, std::min(last.end + 1, last.count), m_s.RecBuf.begin());
}

// The record at FilePos: up to 2010 bytes. They are looked at where the data
// file's buffer holds them; with read translation they are copied into RecBuf
// and translated there.
Record FieldScan::nextRecord()
{
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(RecBufSize, m_s.FileSize - m_s.FilePos));
    const std::int64_t windowEnd = m_windowStart + static_cast<std::int64_t>(m_window.size());
    if (m_s.FilePos < m_windowStart || m_s.FilePos + static_cast<std::int64_t>(wanted) > windowEnd) {
        m_s.DataFile.seek(m_s.FilePos);
        m_window = m_s.DataFile.peek(std::size_t{1} << 20);
        m_windowStart = m_s.FilePos;
    }
    const auto offset = static_cast<std::size_t>(m_s.FilePos - m_windowStart);
    Record record;
    record.count = std::min(wanted, m_window.size() - std::min(offset, m_window.size()));
    record.bytes = m_window.data() + offset;
    if (m_s.TransRead == 1) {
        std::copy_n(record.bytes, record.count, m_s.RecBuf.begin());
        record.bytes = m_s.RecBuf.data();
    }
    // A record delimiter as the very first byte of the file is skipped.
    if (m_run.r == 1 && record.count > 0 && record.bytes[0] == m_recDelim)
        record.start = 1;
    if (m_s.TransRead == 1)
        TranslateOnRead(m_s.RecBuf);

    record.end = findByte(record.bytes, record.start, record.count, record.count, m_recDelim);
    record.delimited = record.end < record.count;
    record.end = std::max(record.end, record.start);
    return record;
}

// The byte loop: a field ends at a field delimiter (which is counted in the
// next field) or at the byte before the record delimiter (which is counted
// in L afterwards). L carries over from one record to the next.
void FieldScan::measure(const Record& record)
{
    if (record.end <= record.start)
        return;  // an empty record measures nothing and keeps the count of the one before
    const std::size_t last = record.end - 1;
    // Position of the previous field end, so that the width at position q is q - previous.
    std::int64_t previous = static_cast<std::int64_t>(record.start) - m_run.L;
    m_run.c = m_run.f;
    if (m_fieldDelim >= 0) {
        forEachByte(record.bytes, record.start, last, record.count, static_cast<unsigned char>(m_fieldDelim),
                    [&](std::size_t q) {
                        fieldEnd(static_cast<std::int32_t>(static_cast<std::int64_t>(q) - previous));
                        previous = static_cast<std::int64_t>(q);
                        nextField();
                    });
    }
    fieldEnd(static_cast<std::int32_t>(static_cast<std::int64_t>(last) - previous));
    m_run.L = 1;
    m_run.c = m_run.f;
    if (m_run.r == 1)
        m_run.F1 = m_run.f;
}

// FieldWidths has room for 128 fields; the fields after them are counted, not measured.
void FieldScan::tooManyFields()
{
    if (m_run.tooManyFieldsReported)
        return;
    m_run.tooManyFieldsReported = true;
    ui().messageBox("Satz " + number(m_run.r) + " hat mehr als 128 Felder! Gemessen werden nur die ersten 128.",
                    "ERROR", platform::MsgIcon::Exclamation);
}

void FieldScan::newMaximum()
{
    if (m_run.r > 1) {
        ui().beep(platform::beep::CriticalStop);
        m_display.ShowMaxFieldCount(rightAligned(m_numberText, m_run.c, 8));
    }
    m_run.M = m_run.c;
}

// The record's text is written without its record delimiter and, when that
// is LF, without the CR before it; a zero byte ends it early.
void FieldScan::logWrongRecord(const Record& record)
{
    std::size_t length = record.end;
    if (m_recDelim == LineFeed && length > 0 && record.bytes[length - 1] == CarriageReturn)
        --length;
    const auto* zero = static_cast<const unsigned char*>(std::memchr(record.bytes, 0, length));
    if (zero)
        length = static_cast<std::size_t>(zero - record.bytes);

    m_errorLog.writeLine(std::string(56, '-'));
    m_errorLog.writeLine("Finde Feld_Anzahl: " + platform::rightAligned(m_run.c, 3) + " SatzNo: " + number(m_run.r));
    m_errorLog.writeLine(std::string_view(reinterpret_cast<const char*>(record.bytes), length));
    ++m_run.W;
}

void FieldScan::finishErrorLog()
{
    m_errorLog.writeLine(std::string(40, '-'));
    m_errorLog.writeLine("Satzanzahl       :  " + number(m_s.RecCount));
    m_errorLog.writeLine(ansi("Dateigröße       :  ") + number(m_s.FileSize));
    m_errorLog.writeLine(ansi("Satzlänge        :  ") + number(m_s.RecLen));
    m_errorLog.writeLine("max. Feldanzahl  :  " + number(m_s.MaxFieldCount));
    m_errorLog.writeLine(ansi("falsche Sätze    :  ") + number(m_run.W));
    m_errorLog.close();
    m_s.ErrLogOn = 0;
}

// RecLen becomes the length of the fixed-width record; it must still fit the
// record buffers.
void FieldScan::sumRecordLength()
{
    std::int64_t sum = 0;
    for (int n = 1; n <= m_s.MaxFieldCount; ++n)
        sum += m_s.FieldWidths[static_cast<std::size_t>(n)];
    if (sum > RecBufSize) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Die Felder sind zusammen " + number(sum) + " Bytes breit, mehr als 2010! Satzlänge ist 2010.",
                        "ERROR", platform::MsgIcon::Stop);
        sum = RecBufSize;
    }
    m_s.RecLen = static_cast<std::int32_t>(sum);
}

// The file is written whole beside the old one and then takes its place, so a
// file that cannot be written leaves the older one as it was. The width list
// is filled once the file is there.
void FieldScan::writeStructureFile()
{
    const std::string lineOf63 = "   " + std::string(63, '+');
    std::vector<std::string> lines{
        "   Dateiname        :  " + m_s.DataFileName.str(),
        "   Satzanzahl       :  " + number(m_s.RecCount),
        ansi("   Dateigröße       :  ") + number(m_s.FileSize),
        ansi("   Satzlänge        :  ") + number(m_s.RecLen),
        "   " + std::string(64, '+'),
    };
    std::vector<std::string> widths;
    std::int64_t end = 0;
    for (int n = 1; n <= m_s.MaxFieldCount; ++n) {
        const std::int16_t width = m_s.FieldWidths[static_cast<std::size_t>(n)];
        const std::int64_t start = end + 1;
        end += width;
        lines.push_back("   Feld  #" + platform::rightAligned(n, 3) + "  :  " + platform::rightAligned(start, 4) +
                        " - " + platform::rightAligned(end, 4) + "  ;  " + number(width));
        widths.push_back(number(width));
    }
    lines.push_back(lineOf63);
    if (!m_s.TextDelim.empty()) {
        lines.push_back(ansi("   wenn Text_Begr. existieren startet jedes Feld mit FILLER Länge=1!"));
        lines.push_back(lineOf63);
    }
    lines.push_back(" ");
    lines.push_back(std::string(BannerWidth, '-'));
    lines.push_back(banner("Zandor v1.5d  -  Feldstruktur einer Datei"));
    lines.push_back(banner("Felder, Positionen und Breiten in Bytes"));
    lines.push_back(std::string(BannerWidth, '-'));

    platform::replaceFileWithLines(m_s.StructFileName.str(), lines);
    for (const std::string& width : widths)
        m_display.AddWidthLine(width);
    ui().beep(platform::beep::Exclamation);
}

// The delimiters are put into the character set the conversion pass
// translates the data to; a blank or an empty delimiter (none) stays as it is.
void FieldScan::translateDelimiters()
{
    m_s.FieldDelimCh = m_s.FieldDelim.firstByte();
    m_s.TextDelimCh = m_s.TextDelim.firstByte();
    if (m_s.RecType == CharacterSet::Ebcdic) {
        TranslateDelimiters();
    } else if (m_s.RecType == CharacterSet::Ascii) {
        if (!isNoDelimiter(m_s.FieldDelim))
            platform::oemToAnsi(&m_s.FieldDelimCh, 1);
        if (!isNoDelimiter(m_s.TextDelim))
            platform::oemToAnsi(&m_s.TextDelimCh, 1);
    }
    if (!m_s.FieldDelim.empty())
        m_s.FieldDelim = std::string(1, static_cast<char>(m_s.FieldDelimCh));
    if (!m_s.TextDelim.empty())
        m_s.TextDelim = std::string(1, static_cast<char>(m_s.TextDelimCh));
}

} // namespace

std::string RecordNoText(std::int32_t recordNo)
{
    return platform::rightAligned(recordNo, 7);
}

bool ScanFieldStructure(StructureScanDisplay& display)
{
    AppState& s = appState();
    if (s.ScanDone == 0) {
        if (s.DataOpen != 1 || !s.DataFile.isOpen()) {
            display.StopTimer();
            ui().beep(platform::beep::CriticalStop);
            ui().messageBox("Keine Datendatei geöffnet! Die Feldstruktur kann nicht gesucht werden.", "ERROR",
                            platform::MsgIcon::Stop);
            return false;
        }
        FieldScan(s, display).run();
    }
    display.AddStatusLine(WrittenLine);
    display.StopTimer();
    return true;
}
