#include "viewers/viewrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/charsets.h"
#include "platform/numbers.h"

namespace {

constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char RecordEndMarker = 0xAB;
constexpr unsigned char AnsiBlank = 0x20;
constexpr unsigned char EbcdicBlank = 0x40;
constexpr std::size_t ChunkSize = 255;
constexpr std::size_t ScrollBarLength = 60;

bool isVariable(const ViewSettings& v)
{
    return v.recForm == RecordForm::Variable;
}

// Records that end with a delimiter rather than after RecLen bytes.
bool isDelimited(const ViewSettings& v)
{
    return v.makeFix || isVariable(v);
}

std::string_view bytesOf(const RecordBuffer& buffer, std::size_t from, std::size_t to)
{
    return {reinterpret_cast<const char*>(buffer.data()) + from, to - from};
}

// Chunks of a delimited record: its delimPos characters, carriage returns
// inside it shown as the record-end marker, and the marker after the last
// character when the chunk has room for it.
void formVariableChunks(ViewCursor& c, std::size_t delimPos)
{
    for (std::size_t j = 1; j < delimPos; ++j)
        if (c.recBuf[j] == CarriageReturn)
            c.recBuf2[j] = RecordEndMarker;
    for (int k = 1; k <= c.chunkCount; ++k) {
        const std::size_t start = ChunkSize * static_cast<std::size_t>(k - 1);
        if (start >= delimPos)
            continue;
        std::string chunk(bytesOf(c.recBuf2, start, std::min(delimPos, start + ChunkSize)));
        if (chunk.size() < ChunkSize)
            chunk.push_back(static_cast<char>(RecordEndMarker));
        c.chunks[k] = chunk;
    }
}

// Chunks of a fixed record of length bytes, shown as they are; a record with a
// carriage return ends at its first zero byte.
void formFixedChunks(ViewCursor& c, std::size_t length)
{
    const unsigned char* record = c.recBuf2.data();
    std::size_t end = length;
    if (std::memchr(record, CarriageReturn, length)) {
        const void* zero = std::memchr(record, 0, length);
        end = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - record) : length;
    }
    for (int k = 1; k <= c.chunkCount; ++k) {
        const std::size_t start = ChunkSize * static_cast<std::size_t>(k - 1);
        if (start < end)
            c.chunks[k] = bytesOf(c.recBuf2, start, std::min(end, start + ChunkSize));
    }
}

// The last page, when recNo lies beyond its start. Returns whether it moved there.
bool moveToLastPage(const ViewSettings& v, ViewCursor& c, ViewPage& page)
{
    const std::int64_t beforeLastPage = std::int64_t{v.recCount} - v.viewLines;
    if (c.recNo <= beforeLastPage)
        return false;
    // More lines than records (never after a scan) still starts at the first record.
    const std::int64_t lastPageStart = std::max<std::int64_t>(0, beforeLastPage);
    c.filePos = lastPageStart * static_cast<std::int64_t>(ViewRecordLength(v));
    c.recNo = static_cast<std::int32_t>(lastPageStart + 1);
    page.notices.push_back(ViewNotice::LastRecord);
    return true;
}

// Forms viewLines records into the page. Keeps the number and start of the
// last one (none for an empty page), because nine-character texts cannot
// hold positions from 1,000,000,000 on.
struct LastRecord {
    std::int32_t recNo = 0;
    std::int64_t start = -1;
};
LastRecord formRecords(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c, ViewPage& page)
{
    LastRecord last;
    for (int i = 0; i < v.viewLines; ++i) {
        for (auto& chunk : c.chunks)
            chunk.clear();
        last = {c.recNo, c.filePos};
        ViewNextRecord(v, file, c);
        // A delimited record ends before its delimiter, a fixed one where the read ended.
        const std::size_t length = isDelimited(v) ? static_cast<std::size_t>(c.delimPos)
                                                  : static_cast<std::size_t>(c.filePos - last.start);
        page.records.push_back({last.recNo, last.start, length, page.lines.size()});
        page.linesPerRecord = static_cast<std::size_t>(c.chunkCount);
        for (int k = 1; k <= c.chunkCount; ++k)
            page.lines.push_back(c.chunks[k].str());
    }
    return last;
}

// The page from filePos, after the notices already in it.
ViewPage showPage(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c, ViewPage page)
{
    page.scrollBars = ViewRecordLength(v) >= ScrollBarLength;
    file.seek(c.filePos);
    const LastRecord last = formRecords(v, file, c, page);
    if (last.start >= 0) {
        page.lastRecNo = platform::rightAligned(last.recNo, 7);
        page.lastStart = platform::rightAligned(last.start, 9);
    }
    return page;
}

// First and next page differ only in the wording of the estimate warning.
ViewPage forwardPage(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c, ViewNotice estimateWarning)
{
    c.chunkCount = 1;
    ViewPage page;
    if (moveToLastPage(v, c, page) && v.recForm != RecordForm::Fix)
        page.notices.push_back(estimateWarning);
    return showPage(v, file, c, std::move(page));
}

} // namespace

std::size_t ViewRecordLength(const ViewSettings& v)
{
    if (isDelimited(v) && v.readWindow > 0)
        return static_cast<std::size_t>(std::min<std::int32_t>(v.readWindow, RecBufSize));
    return static_cast<std::size_t>(std::clamp<std::int32_t>(v.recLen, 0, RecBufSize));
}

void ViewNextRecord(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c)
{
    c.recNoText = platform::rightAligned(c.recNo, 7);
    c.startText = platform::rightAligned(c.filePos, 9);

    // The record is what was read: at the end of the file fewer bytes, and
    // nothing of the previous record stays behind them.
    const std::size_t length = ViewRecordLength(v);
    const std::int64_t start = file.position();
    const std::size_t got = file.read(c.recBuf.data(), length);
    std::fill(c.recBuf.begin() + static_cast<std::ptrdiff_t>(got),
              c.recBuf.begin() + static_cast<std::ptrdiff_t>(length), 0);
    // Zero bytes become blanks of the file's own character set, so that an
    // EBCDIC record still shows a blank after its translation.
    const unsigned char blank = v.recType == CharacterSet::Ebcdic ? EbcdicBlank : AnsiBlank;
    std::replace(c.recBuf.begin(), c.recBuf.begin() + static_cast<std::ptrdiff_t>(got), static_cast<unsigned char>(0), blank);
    c.recBuf2.fill(0);
    std::copy_n(c.recBuf.begin(), got, c.recBuf2.begin());
    c.filePos = file.position();

    std::size_t shown = got;
    c.delimPos = 0;
    if (isDelimited(v)) {
        // A record without delimiter in what was read (the last one of a file
        // without a final delimiter) is shown as read, and the next one starts
        // after it.
        const auto* hit = static_cast<const unsigned char*>(std::memchr(c.recBuf.data(), v.recDelim, got));
        shown = hit ? static_cast<std::size_t>(hit - c.recBuf.data()) : got;
        c.delimPos = static_cast<std::int16_t>(shown);
        c.filePos = start + static_cast<std::int64_t>(shown) + (hit ? 1 : 0);
        // Translated as far as it was read: the read window, which may reach
        // beyond RecLen.
        if (v.transRead)
            std::transform(c.recBuf.begin(), c.recBuf.begin() + static_cast<std::ptrdiff_t>(got), c.recBuf.begin(),
                           [&v](unsigned char b) { return v.tranRead[b]; });
        c.recBuf2.fill(0);
        std::copy_n(c.recBuf.begin(), shown, c.recBuf2.begin());
    }

    if (v.recType == CharacterSet::Ascii) {
        platform::oemToAnsi(c.recBuf2.data(), shown);
    } else if (v.recType == CharacterSet::Ebcdic) {
        std::transform(c.recBuf2.begin(), c.recBuf2.begin() + static_cast<std::ptrdiff_t>(shown),
                       c.recBuf2.begin(), [&v](unsigned char b) { return v.ebcdicToAnsi[b]; });
    }

    file.seek(c.filePos);
    ++c.recNo;
    if (length > ChunkSize)
        c.chunkCount = static_cast<std::int16_t>(length / ChunkSize + 1);
    for (int k = 1; k <= c.chunkCount; ++k)
        c.chunks[k].clear();

    if (isVariable(v))
        formVariableChunks(c, shown);
    else
        formFixedChunks(c, shown);
}

ViewPage FormPageRecords(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c)
{
    ViewPage page;
    (void)formRecords(v, file, c, page);
    return page;
}

ViewPage ViewFirstPage(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c)
{
    return forwardPage(v, file, c, ViewNotice::EstimateFirstPage);
}

ViewPage ViewNextPage(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c)
{
    return forwardPage(v, file, c, ViewNotice::EstimateNextPage);
}

ViewPage ViewPreviousPage(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c)
{
    c.chunkCount = 1;
    ViewPage page;
    const std::int64_t pageBytes = std::int64_t{v.viewLines} * static_cast<std::int64_t>(ViewRecordLength(v));
    c.filePos -= 2 * pageBytes;
    c.recNo -= 2 * v.viewLines;
    // Positions of delimited records are not known backwards: they start over.
    if (c.filePos < 0 || c.recNo < 1 || isDelimited(v)) {
        c.filePos = 0;
        c.recNo = 1;
        page.notices.push_back(ViewNotice::FirstRecord);
    }
    return showPage(v, file, c, std::move(page));
}

ViewPage ViewPageAt(const ViewSettings& v, platform::ByteFile& file, ViewCursor& c, std::int32_t n)
{
    c.chunkCount = 1;
    ViewPage page;
    if (isDelimited(v)) {
        page.notices.push_back(ViewNotice::GoToNotAllowed);
        return page;
    }
    c.recNo = n;
    c.filePos = std::int64_t{v.recLen} * (std::int64_t{n} - 1);
    if (n <= 0) {
        c.recNo = 1;
        c.filePos = 0;
    }
    moveToLastPage(v, c, page);
    return showPage(v, file, c, std::move(page));
}

std::size_t RecordLineBytes()
{
    return ChunkSize;
}

bool ViewRecordsDelimited(const ViewSettings& v)
{
    return isDelimited(v);
}
