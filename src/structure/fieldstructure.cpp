#include "structure/fieldstructure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codetables/codetables.h"
#include "platform/bytesearch.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "platform/linewriter.h"
#include "platform/numbers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr const char* ErrorLogName = "Error.log";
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
// count bytes from bytes on are the record's, readable of them can be read;
// they start at offset in the file.
struct Record {
    std::int64_t offset = 0;
    const unsigned char* bytes = nullptr;
    std::size_t count = 0;
    std::size_t readable = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    bool delimited = false;
};

class FieldScan {
public:
    FieldScan(const StructureScanSettings& settings, platform::ByteFile& data, StructureScanDisplay& display,
              const StructureScanWay& way, FieldStructure& found)
        : m_set(settings), m_data(data), m_out(found), m_display(display), m_way(way),
          m_findAll(platform::findAllFor(way.level))
    {
    }

    void run();

private:
    void openErrorLog();
    void scanRecords();
    void walkRecords(platform::RecordWalker& walker);
    [[nodiscard]] bool blocksAllowed() const;
    void scanBlock(platform::RecordWalker& walker, const platform::WalkedBlock& block);
    void takeWidths();
    bool takeRecord(const platform::WalkedRecord& walked);
    void scanRecord(const Record& record);
    void keepLastRecord(std::int64_t offset, std::size_t count);
    void measure(const Record& record);
    void measureOneByOne(std::size_t count);
    void tooManyFields(std::int32_t field);
    void newMaximum();
    void logWrongRecord(const Record& record);
    void finishErrorLog();
    void sumRecordLength();
    void writeStructureFile();
    void translateDelimiters();

    const StructureScanSettings& m_set;
    platform::ByteFile& m_data;
    FieldStructure& m_out;
    StructureScanDisplay& m_display;
    StructureScanWay m_way;
    ScanRun m_run;
    int m_fieldDelim = -1;  // none
    unsigned char m_recDelim = LineFeed;
    platform::LineWriter m_errorLog;
    const platform::FindAllFunction m_findAll;
    // The widths measured a block at a time, taken into FieldWidths at the
    // end; entry 0 takes the fields that are not measured.
    std::array<std::int16_t, MaxFields + 1> m_blockWidths{};
    // Where the field delimiters of a record stand; a record has at most RecBufSize bytes.
    // One place before them and one after for the ends around them.
    std::vector<std::uint32_t> m_positions = std::vector<std::uint32_t>(RecBufSize + platform::MaskWordSize + 2);
    // The block walk's: one place before the ends, then the ends of a turn,
    // then the record ends of a turn.
    std::vector<std::uint32_t> m_blockEnds = std::vector<std::uint32_t>(1 + 2 * RecBufSize);
    bool m_firstSkipped = false;
    std::int64_t m_lastOffset = 0;
    std::size_t m_lastCount = 0;
    std::array<char, 24> m_numberText{};
};

void FieldScan::run()
{
    m_out.widths.fill(0);
    m_data.seek(0);
    m_run = ScanRun{};
    // A file without records has no fields, not one empty field.
    m_out.maxFieldCount = 0;
    m_recDelim = m_set.recDelim;
    m_fieldDelim = isNoDelimiter(m_set.fieldDelim) ? -1 : m_set.fieldDelim.firstByte();
    if (m_set.errorLog)
        openErrorLog();

    scanRecords();

    sumRecordLength();
    if (m_set.errorLog)
        finishErrorLog();
    writeStructureFile();
    m_data.seek(0);
    translateDelimiters();
    m_out.written = true;
}

void FieldScan::openErrorLog()
{
    m_errorLog.open(ErrorLogName);
    m_errorLog.writeLine("Datei Name        :  " + m_set.dataFileName);
}

void FieldScan::scanRecords()
{
    platform::WalkSettings settings;
    settings.delimiter = m_recDelim;
    settings.window = RecBufSize;
    settings.level = m_way.level;
    settings.buffer = m_way.buffer;
    // Records end where the translated bytes hold the record delimiter.
    if (m_set.transRead)
        settings.readAs = &m_set.tranRead;
    const bool byBlocks = m_way.wordAtATime && !m_set.transRead && m_fieldDelim >= 0;
    if (byBlocks)
        settings.alsoMasked = m_fieldDelim;
    // A record delimiter as the very first byte of the file belongs to record 1.
    unsigned char first = 0;
    m_firstSkipped = m_set.fileSize > 0 && m_data.readAt(0, &first, 1) == 1 && first == m_recDelim;
    platform::RecordWalker walker(platform::fileSource(m_data), m_firstSkipped ? 1 : 0, m_set.fileSize,
                                  settings);
    m_lastCount = 0;
    m_blockWidths.fill(0);
    if (byBlocks)
        walkRecords(walker);
    else
        walker.forEach([this](const platform::WalkedRecord& walked) { return takeRecord(walked); });
    takeWidths();
    if (m_firstSkipped && m_run.r == 1 && m_run.r <= m_set.recCount)
        scanRecord(Record{});  // the file is the one delimiter: record 1 is empty
    keepLastRecord(m_lastOffset, m_lastCount);
}

// Whole blocks of records where they can be taken so, the others one by one.
void FieldScan::walkRecords(platform::RecordWalker& walker)
{
    for (;;) {
        platform::WalkedBlock block;
        if (blocksAllowed() && walker.block(block))
            scanBlock(walker, block);
        platform::WalkedRecord walked;
        if (m_run.r > m_set.recCount || !walker.next(walked) || !takeRecord(walked))
            return;
    }
}

// Records 1 and 2 show what they find; after them, and once the length
// counter carries the record delimiter, the records of a block only add
// widths, as long as their field count stays within the largest one.
bool FieldScan::blocksAllowed() const
{
    return m_run.r > 2 && m_run.L == 1 && m_run.r <= m_set.recCount;
}

void FieldScan::takeWidths()
{
    for (std::size_t n = 1; n < m_blockWidths.size(); ++n)
        m_out.widths[n] = std::max(m_out.widths[n], m_blockWidths[n]);
}

// Words of one turn of the block walk: their ends fit RecBufSize positions.
constexpr std::size_t TurnWords = RecBufSize / platform::MaskWordSize;

// Writes the positions of the bits of mask, each plus base, to out; returns
// how many. Eight are written whatever their number, so that the loop rarely
// depends on it: out needs room for eight.
[[gnu::always_inline]] inline std::size_t flattenBits(std::uint64_t bits, std::uint32_t base, std::uint32_t* out)
{
    const auto count = static_cast<std::size_t>(std::popcount(bits));
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) {
        out[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
        // Hides the value from the compiler, which would otherwise leave the
        // eight early, with a jump for every word, once the bits are used up.
        asm("" : "+r"(bits));
    }
    for (std::size_t i = 8; i < count; ++i) {
        out[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
    }
    return count;
}

// Where the field and record ends of words [from, to) of a block stand, in
// order, into ends, and the record ends alone into recordEnds; returns how
// many of the first. A field ends at a field delimiter or at the byte before
// the record delimiter, but never at a record delimiter. ends needs room for
// 64 * (to - from) + 8.
[[gnu::always_inline]] inline std::size_t endsOfWords(const platform::WalkedBlock& block, std::size_t from,
                                                      std::size_t to, std::uint64_t first, std::uint32_t* ends,
                                                      std::uint32_t* recordEnds)
{
    std::size_t found = 0;
    std::size_t records = 0;
    for (std::size_t w = from; w < to; ++w) {
        const std::uint64_t keep = w == from ? first : ~std::uint64_t{0};
        const std::uint64_t delimiters = block.delimiterMasks[w] & keep;
        const std::uint64_t beforeEnd = block.delimiterMasks[w] >> 1 | block.delimiterMasks[w + 1] << 63;
        const std::uint64_t bits = ((block.otherMasks[w] | beforeEnd) & ~delimiters & keep) | delimiters;
        const auto base = static_cast<std::uint32_t>(w * platform::MaskWordSize);
        found += flattenBits(bits, base, ends + found);
        // Few records end in a word: one by one.
        for (std::uint64_t left = delimiters; left != 0; left &= left - 1)
            recordEnds[records++] = base + static_cast<std::uint32_t>(std::countr_zero(left));
    }
    return found;
}

// What the walk over a block needs and where it stops.
struct BlockWalk {
    platform::WalkedBlock block;
    std::int32_t largest = 1;     // M: a record with more fields is taken one by one
    std::int32_t measured = 1;    // fields that have a place in the widths
    bool countsChecked = false;   // records whose count differs from firstCount are taken one by one
    std::int32_t firstCount = 0;
    std::int64_t allowed = 0;     // records left to scan, at least 1
    std::int16_t* widths = nullptr;
    std::uint32_t* positions = nullptr;  // one place before them can be written
    std::uint32_t* recordEnds = nullptr;
    // Where it stopped: the next record's start, and what it passed.
    std::uint32_t recordStart = 0;
    std::int32_t count = 0;       // c
    std::int64_t done = 0;
    std::uint32_t lastStart = 0;
    std::uint32_t lastEnd = 0;
};

// The byte loop over the records of a block, from the masks of the record
// and field delimiters. A field's width is the distance from the end before
// it; for the first field of a record that is the record delimiter before
// (the length counter carries one byte over). Records with as many fields as
// the one before go record by record, the others end by end. The walk stops
// before a record that is to be taken one by one, a record that goes on past
// the buffer or to the end of the read window, and after the last record to
// scan; widths already taken from that record are the ones the record-by-
// record scan finds too, for widths only ever grow.
template <class Widen>
[[gnu::always_inline]] inline void walkBlock(BlockWalk& walk, Widen& widen)
{
    const platform::WalkedBlock& block = walk.block;
    const std::size_t words = (block.length + platform::MaskWordSize - 1) / platform::MaskWordSize;
    const std::uint64_t* const ends = block.delimiterMasks;
    std::int16_t* const widths = walk.widths;
    std::uint32_t* const p = walk.positions;
    std::uint32_t* const recordEnds = walk.recordEnds;
    constexpr auto window = static_cast<std::uint32_t>(RecBufSize);

    auto recordStart = static_cast<std::uint32_t>(block.start);
    std::uint32_t previous = recordStart - 1;  // wraps below 0 at the buffer's start, as the widths do
    std::int32_t fields = 0;                   // fields ended in the current record
    std::int32_t count = walk.count;
    std::int64_t done = 0;
    std::uint32_t lastStart = 0;
    std::uint32_t lastEnd = 0;
    bool going = true;
    std::uint64_t first = ~std::uint64_t{0} << (block.start % platform::MaskWordSize);
    for (std::size_t w = block.start / platform::MaskWordSize; going && w < words; w += TurnWords) {
        const std::size_t found =
            endsOfWords(block, w, std::min(w + TurnWords, words), first, p, recordEnds);
        first = ~std::uint64_t{0};
        p[-1] = previous;
        std::size_t i = 0;
        std::size_t k = 0;  // record ends passed in this turn
        while (i < found) {
            const auto c = static_cast<std::size_t>(count);
            const bool alike = fields == 0 && count > 0 && count <= walk.measured &&
                               (!walk.countsChecked || count == walk.firstCount);
            // Records of c fields, whose c + 1st end is the record's.
            while (alike && i + c < found) {
                const std::uint32_t end = p[i + c];
                if (end != recordEnds[k] || end + 1 >= recordStart + window)
                    break;
                widen.record(p + i, c, widths);
                lastStart = recordStart;
                lastEnd = end;
                recordStart = end + 1;
                ++k;
                i += c + 1;
                if (++done == walk.allowed) {
                    going = false;
                    break;
                }
            }
            if (!going || i >= found)
                break;
            const std::uint32_t q = p[i];
            // Only bytes before the last one of the read window end fields as read.
            if (q + 1 >= recordStart + window) {
                going = false;
                break;
            }
            ++i;
            const bool isEnd = (ends[q / platform::MaskWordSize] >> (q % platform::MaskWordSize) & 1) != 0;
            const std::int32_t next = fields + 1;
            const std::size_t slot = isEnd || next > walk.measured ? 0 : static_cast<std::size_t>(next);
            widths[slot] = std::max(widths[slot], static_cast<std::int16_t>(q - p[static_cast<std::ptrdiff_t>(i) - 2]));
            if (!isEnd) {
                fields = next;
                continue;
            }
            // An empty record keeps the count of the one before.
            const std::int32_t ended = fields > 0 ? fields : count;
            if (ended > walk.largest || (walk.countsChecked && ended != walk.firstCount)) {
                going = false;
                break;
            }
            fields = 0;
            count = ended;
            lastStart = recordStart;
            lastEnd = q;
            recordStart = q + 1;
            ++k;
            if (++done == walk.allowed) {
                going = false;
                break;
            }
        }
        previous = found > 0 ? p[found - 1] : previous;
    }
    widen.finish(widths);
    walk.recordStart = recordStart;
    walk.count = count;
    walk.done = done;
    walk.lastStart = lastStart;
    walk.lastEnd = lastEnd;
}

// widths[j + 1] := the larger of it and ends[j] - ends[j - 1], for the c
// fields of a record whose field ends stand from ends on.
struct WidenPlain {
    [[gnu::always_inline]] static void record(const std::uint32_t* ends, std::size_t c, std::int16_t* widths)
    {
        const std::uint32_t* const before = ends - 1;
        for (std::size_t j = 0; j < c; ++j)
            widths[j + 1] = std::max(widths[j + 1], static_cast<std::int16_t>(ends[j] - before[j]));
    }
    static void finish(std::int16_t*) {}
};

void walkBlockPlain(BlockWalk& walk)
{
    WidenPlain widen;
    walkBlock(walk, widen);
}

#if defined(__x86_64__) || defined(__i386__)
// The same, the first 16 fields eight at a time in registers, taken into the
// widths at the end. The lanes past the record's fields are cleared, so the
// ends read after the record's (within the positions) do not count.
struct WidenAvx2 {
    __m256i low;
    __m256i high;

    [[gnu::target("avx2")]] void start()
    {
        low = _mm256_setzero_si256();
        high = _mm256_setzero_si256();
    }
    [[gnu::target("avx2")]] void record(const std::uint32_t* ends, std::size_t c,
                                                            std::int16_t* widths)
    {
        if (c > 16) {
            WidenPlain::record(ends, c, widths);
            return;
        }
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i count = _mm256_set1_epi32(static_cast<int>(c));
        const __m256i lowKept = _mm256_cmpgt_epi32(count, lanes);
        low = _mm256_max_epi32(low, _mm256_and_si256(gapsAt(ends), lowKept));
        if (c > 8) {
            const __m256i highKept = _mm256_cmpgt_epi32(count, _mm256_add_epi32(lanes, _mm256_set1_epi32(8)));
            high = _mm256_max_epi32(high, _mm256_and_si256(gapsAt(ends + 8), highKept));
        }
    }
    // ends[j] - ends[j - 1] for j below 8.
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i gapsAt(const std::uint32_t* ends)
    {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends - 1));
        return _mm256_sub_epi32(here, before);
    }
    [[gnu::target("avx2")]] void finish(std::int16_t* widths)
    {
        alignas(32) std::array<std::int32_t, 16> kept{};
        _mm256_store_si256(reinterpret_cast<__m256i*>(kept.data()), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(kept.data() + 8), high);
        for (std::size_t j = 0; j < kept.size(); ++j)
            widths[j + 1] = std::max(widths[j + 1], static_cast<std::int16_t>(kept[j]));
    }
};

// Every processor with AVX2 counts and finds bits in one instruction.
[[gnu::target("avx2,popcnt,bmi,bmi2,lzcnt")]] void walkBlockFast(BlockWalk& walk)
{
    WidenAvx2 widen;
    widen.start();
    walkBlock(walk, widen);
}
#endif

void FieldScan::scanBlock(platform::RecordWalker& walker, const platform::WalkedBlock& block)
{
    BlockWalk walk;
    walk.block = block;
    walk.largest = m_run.M;
    walk.measured = std::min(m_run.M, MaxFields);
    walk.countsChecked = m_set.errorLog;
    walk.firstCount = m_run.F1;
    walk.allowed = std::int64_t{m_set.recCount} - m_run.r + 1;
    walk.widths = m_blockWidths.data();
    walk.positions = m_blockEnds.data() + 1;
    walk.recordEnds = m_blockEnds.data() + 1 + RecBufSize;
    walk.count = m_run.c;
#if defined(__x86_64__) || defined(__i386__)
    if (m_way.level == platform::SearchLevel::Avx2 && platform::searchLevelRuns(platform::SearchLevel::Avx2))
        walkBlockFast(walk);
    else
        walkBlockPlain(walk);
#else
    walkBlockPlain(walk);
#endif
    walker.resumeAt(walk.recordStart);
    if (walk.done == 0)
        return;
    m_run.c = walk.count;
    m_run.r += static_cast<std::int32_t>(walk.done);
    m_display.ShowRecordNo(m_run.r - 1);
    m_lastOffset = block.offset + std::int64_t{walk.lastStart};
    m_lastCount = walk.lastEnd + 1 - walk.lastStart;
}

// One record of the walk; false once RecCount records are scanned. With
// read translation the record is copied into RecBuf and translated there,
// whole.
bool FieldScan::takeRecord(const platform::WalkedRecord& walked)
{
    if (m_run.r > m_set.recCount)
        return false;
    Record record;
    record.offset = walked.offset;
    record.bytes = walked.bytes.data();
    record.end = walked.bytes.size();
    record.delimited = walked.delimited;
    record.count = record.end + (walked.delimited ? 1 : 0);
    record.readable = walked.bytes.size() + platform::MaskWordSize;
    if (m_set.transRead) {
        std::transform(record.bytes, record.bytes + record.count, m_out.recBuf.begin(),
                       [&](unsigned char b) { return m_set.tranRead[b]; });
        record.bytes = m_out.recBuf.data();
        record.readable = record.count;
    }
    scanRecord(record);
    m_lastOffset = record.offset;
    m_lastCount = record.count;
    return m_run.r <= m_set.recCount;
}

void FieldScan::scanRecord(const Record& record)
{
    if (m_run.r == 2)
        m_display.ShowMaxFieldCount(rightAligned(m_numberText, m_run.M, 8));
    m_display.ShowRecordNo(m_run.r);
    measure(record);
    m_out.maxFieldCount = static_cast<std::int16_t>(std::min(m_run.M, MaxFields));
    m_run.f = 1;
    if (m_set.errorLog && m_run.r > 1 && m_run.c != m_run.F1)
        logWrongRecord(record);
    ++m_run.r;
}

// RecBuf holds the last record read, as after reading record by record; with
// read translation it is there already.
void FieldScan::keepLastRecord(std::int64_t offset, std::size_t count)
{
    if (m_set.transRead || count == 0)
        return;
    const std::size_t got = m_data.readAt(offset, m_out.recBuf.data(), std::min<std::size_t>(count, RecBufSize));
    std::fill(m_out.recBuf.begin() + static_cast<std::ptrdiff_t>(got), m_out.recBuf.end(), 0);
}

// The byte loop: a field ends at a field delimiter (which is counted in the
// next field) or at the byte before the record delimiter (which is counted
// in L afterwards). L carries over from one record to the next.
void FieldScan::measure(const Record& record)
{
    if (record.end <= record.start)
        return;  // an empty record measures nothing and keeps the count of the one before
    const std::size_t last = record.end - 1;
    // Where the field before ends, so that a field ending at q is q - previous wide.
    const std::int64_t previous = static_cast<std::int64_t>(record.start) - m_run.L;
    // The field ends: m_positions[1] to [count] the field delimiters, [0] the
    // end before them, [count + 1] the record's last byte.
    std::size_t count = 0;
    if (m_fieldDelim >= 0)
        count = m_findAll(record.bytes, record.start, last, record.readable, static_cast<unsigned char>(m_fieldDelim),
                          m_positions.data() + 1);
    m_positions[0] = static_cast<std::uint32_t>(previous);
    m_positions[count + 1] = static_cast<std::uint32_t>(last);
    const std::int32_t lastField = m_run.f + static_cast<std::int32_t>(count);
    if (lastField <= std::min(m_run.M, MaxFields))
        platform::widenToGaps(m_positions.data(), count + 1, m_out.widths.data() + m_run.f);
    else
        measureOneByOne(count);
    m_run.f = lastField;
    m_run.L = 1;
    m_run.c = lastField;
    if (m_run.r == 1)
        m_run.F1 = lastField;
}

// A record with more fields than any before, or more than FieldWidths has
// room for: field by field, so that each new maximum is shown in turn.
void FieldScan::measureOneByOne(std::size_t count)
{
    std::int32_t f = m_run.f;
    for (std::size_t i = 1; i <= count + 1; ++i) {
        const auto width = static_cast<std::int16_t>(m_positions[i] - m_positions[i - 1]);
        if (f <= MaxFields) {
            std::int16_t& kept = m_out.widths[static_cast<std::size_t>(f)];
            kept = std::max(kept, width);
        } else {
            tooManyFields(f);
        }
        if (i <= count && ++f > m_run.M) {
            m_run.c = f;
            newMaximum();
        }
    }
}

// FieldWidths has room for 128 fields; the fields after them are counted, not measured.
void FieldScan::tooManyFields(std::int32_t field)
{
    if (m_run.tooManyFieldsReported || field <= MaxFields)
        return;
    m_run.tooManyFieldsReported = true;
    m_display.Tell({StructureScanEvent::TooManyFields, m_run.r, {}});
}

void FieldScan::newMaximum()
{
    if (m_run.r > 1) {
        m_display.Tell({StructureScanEvent::NewMaximum, m_run.c, {}});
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
    m_errorLog.writeLine("Satzanzahl       :  " + number(m_set.recCount));
    m_errorLog.writeLine(ansi("Dateigröße       :  ") + number(m_set.fileSize));
    m_errorLog.writeLine(ansi("Satzlänge        :  ") + number(m_out.recLen));
    m_errorLog.writeLine("max. Feldanzahl  :  " + number(m_out.maxFieldCount));
    m_errorLog.writeLine(ansi("falsche Sätze    :  ") + number(m_run.W));
    m_errorLog.close();
    m_out.errorLogWritten = true;
}

// RecLen becomes the length of the fixed-width record; it must still fit the
// record buffers.
void FieldScan::sumRecordLength()
{
    std::int64_t sum = 0;
    for (int n = 1; n <= m_out.maxFieldCount; ++n)
        sum += m_out.widths[static_cast<std::size_t>(n)];
    if (sum > RecBufSize) {
        m_display.Tell({StructureScanEvent::TooWide, sum, {}});
        sum = RecBufSize;
    }
    m_out.recLen = static_cast<std::int32_t>(sum);
}

// The file is written whole beside the old one and then takes its place, so a
// file that cannot be written leaves the older one as it was. The width list
// is filled once the file is there.
void FieldScan::writeStructureFile()
{
    const std::string lineOf63 = "   " + std::string(63, '+');
    std::vector<std::string> lines{
        "   Dateiname        :  " + m_set.dataFileName,
        "   Satzanzahl       :  " + number(m_set.recCount),
        ansi("   Dateigröße       :  ") + number(m_set.fileSize),
        ansi("   Satzlänge        :  ") + number(m_out.recLen),
        "   " + std::string(64, '+'),
    };
    std::vector<std::string> widths;
    std::int64_t end = 0;
    for (int n = 1; n <= m_out.maxFieldCount; ++n) {
        const std::int16_t width = m_out.widths[static_cast<std::size_t>(n)];
        const std::int64_t start = end + 1;
        end += width;
        lines.push_back("   Feld  #" + platform::rightAligned(n, 3) + "  :  " + platform::rightAligned(start, 4) +
                        " - " + platform::rightAligned(end, 4) + "  ;  " + number(width));
        widths.push_back(number(width));
    }
    lines.push_back(lineOf63);
    if (!m_set.textDelim.empty()) {
        lines.push_back(ansi("   wenn Text_Begr. existieren startet jedes Feld mit FILLER Länge=1!"));
        lines.push_back(lineOf63);
    }
    lines.push_back(" ");
    lines.push_back(std::string(BannerWidth, '-'));
    lines.push_back(banner("Zandor v1.5d  -  Feldstruktur einer Datei"));
    lines.push_back(banner("Felder, Positionen und Breiten in Bytes"));
    lines.push_back(std::string(BannerWidth, '-'));

    platform::replaceFileWithLines(m_set.structFileName, lines);
    for (const std::string& width : widths)
        m_display.AddWidthLine(width);
    m_display.Tell({StructureScanEvent::Written, m_out.maxFieldCount, m_set.structFileName});
}

// The delimiters are put into the character set the conversion pass
// translates the data to; a blank or an empty delimiter (none) stays as it is.
void FieldScan::translateDelimiters()
{
    DelimiterBytes bytes{m_set.fieldDelim.firstByte(), m_set.textDelim.firstByte()};
    if (m_set.recType == CharacterSet::Ebcdic) {
        bytes = TranslatedDelimiters(m_set.fieldDelim, m_set.textDelim, bytes, true, m_set.ebcdicToAnsi);
    } else if (m_set.recType == CharacterSet::Ascii) {
        if (!isNoDelimiter(m_set.fieldDelim))
            platform::oemToAnsi(&bytes.field, 1);
        if (!isNoDelimiter(m_set.textDelim))
            platform::oemToAnsi(&bytes.text, 1);
    }
    m_out.fieldDelimCh = bytes.field;
    m_out.textDelimCh = bytes.text;
    m_out.fieldDelim = m_set.fieldDelim.empty() ? std::string() : std::string(1, static_cast<char>(bytes.field));
    m_out.textDelim = m_set.textDelim.empty() ? std::string() : std::string(1, static_cast<char>(bytes.text));
}

} // namespace

std::string RecordNoText(std::int32_t recordNo)
{
    return platform::rightAligned(recordNo, 7);
}

FieldStructure ScanFieldStructure(const StructureScanSettings& settings, platform::ByteFile& data,
                                  StructureScanDisplay& display, const StructureScanWay& way)
{
    FieldStructure found;
    found.recBuf = settings.recBuf;
    found.fieldDelim = settings.fieldDelim;
    found.textDelim = settings.textDelim;
    if (!settings.dataOpen || !data.isOpen()) {
        display.StopTimer();
        display.Tell({StructureScanEvent::NoDataFile, 0, {}});
        return found;
    }
    // The report would replace the file it describes (an input named *.std).
    if (data.isSameFileAs(settings.structFileName)) {
        display.StopTimer();
        display.Tell({StructureScanEvent::SameAsInput, 0, settings.structFileName});
        return found;
    }
    FieldScan(settings, data, display, way, found).run();
    return found;
}

std::vector<std::int16_t> FieldStructure::Widths() const
{
    const auto count = static_cast<std::size_t>(std::clamp<std::int16_t>(maxFieldCount, 0, MaxFields));
    return {widths.begin() + 1, widths.begin() + 1 + static_cast<std::ptrdiff_t>(count)};
}

void TellStructureScanEvent(platform::UserInterface& screen, const StructureScanEvent& event)
{
    switch (event.kind) {
    case StructureScanEvent::NoDataFile:
        screen.beep(platform::beep::CriticalStop);
        screen.messageBox("Keine Datendatei geöffnet! Die Feldstruktur kann nicht gesucht werden.", "ERROR",
                          platform::MsgIcon::Stop);
        break;
    case StructureScanEvent::SameAsInput:
        screen.beep(platform::beep::CriticalStop);
        screen.messageBox("Strukturdatei = Eingabedatei `" + event.name + "´! Nichts geschrieben.", "ERROR",
                          platform::MsgIcon::Stop);
        break;
    case StructureScanEvent::NewMaximum: screen.beep(platform::beep::CriticalStop); break;
    case StructureScanEvent::TooManyFields:
        screen.messageBox("Satz " + number(event.figure) + " hat mehr als 128 Felder! Gemessen werden nur die ersten 128.",
                          "ERROR", platform::MsgIcon::Exclamation);
        break;
    case StructureScanEvent::TooWide:
        screen.beep(platform::beep::CriticalStop);
        screen.messageBox("Die Felder sind zusammen " + number(event.figure) +
                              " Bytes breit, mehr als 2010! Satzlänge ist 2010.",
                          "ERROR", platform::MsgIcon::Stop);
        break;
    case StructureScanEvent::Written: screen.beep(platform::beep::Exclamation); break;
    }
}
