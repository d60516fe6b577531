#include "viewers/viewrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "state/appstate.h"
#include "platform/charsets.h"
#include "platform/numbers.h"

namespace {

constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char RecordEndMarker = 0xAB;
constexpr unsigned char AnsiBlank = 0x20;
constexpr unsigned char EbcdicBlank = 0x40;
constexpr std::size_t ChunkSize = 255;
constexpr std::size_t ScrollBarLength = 60;

bool isVariable(const AppState& s)
{
    return s.RecForm == RecordForm::Variable;
}

// Records that end with a delimiter rather than after RecLen bytes.
bool isDelimited(const AppState& s)
{
    return s.MakeFix == 1 || isVariable(s);
}

void showError(const char* text)
{
    ui().messageBox(text, "ERROR", platform::MsgIcon::Stop);
}

std::string_view bytesOf(const RecordBuffer& buffer, std::size_t from, std::size_t to)
{
    return {reinterpret_cast<const char*>(buffer.data()) + from, to - from};
}

// Chunks of a delimited record: its delimPos characters, carriage returns
// inside it shown as the record-end marker, and the marker after the last
// character when the chunk has room for it.
void formVariableChunks(AppState& s, std::size_t delimPos)
{
    for (std::size_t j = 1; j < delimPos; ++j)
        if (s.RecBuf[j] == CarriageReturn)
            s.RecBuf2[j] = RecordEndMarker;
    for (int k = 1; k <= s.ViewChunkCount; ++k) {
        const std::size_t start = ChunkSize * static_cast<std::size_t>(k - 1);
        if (start >= delimPos)
            continue;
        std::string chunk(bytesOf(s.RecBuf2, start, std::min(delimPos, start + ChunkSize)));
        if (chunk.size() < ChunkSize)
            chunk.push_back(static_cast<char>(RecordEndMarker));
        s.ViewChunks[k] = chunk;
    }
}

// Chunks of a fixed record of length bytes, shown as they are; a record with a
// carriage return ends at its first zero byte.
void formFixedChunks(AppState& s, std::size_t length)
{
    const unsigned char* record = s.RecBuf2.data();
    std::size_t end = length;
    if (std::memchr(record, CarriageReturn, length)) {
        const void* zero = std::memchr(record, 0, length);
        end = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - record) : length;
    }
    for (int k = 1; k <= s.ViewChunkCount; ++k) {
        const std::size_t start = ChunkSize * static_cast<std::size_t>(k - 1);
        if (start < end)
            s.ViewChunks[k] = bytesOf(s.RecBuf2, start, std::min(end, start + ChunkSize));
    }
}

// The last page, when RecNo lies beyond its start. Returns whether it moved there.
bool moveToLastPage(AppState& s)
{
    const std::int64_t beforeLastPage = std::int64_t{s.RecCount} - s.ViewLines;
    if (s.RecNo <= beforeLastPage)
        return false;
    // More lines than records (never after a scan) still starts at the first record.
    const std::int64_t lastPageStart = std::max<std::int64_t>(0, beforeLastPage);
    s.FilePos = lastPageStart * static_cast<std::int64_t>(ViewRecordLength());
    s.RecNo = static_cast<std::int32_t>(lastPageStart + 1);
    ui().beep(platform::beep::Default);
    showError("Letzter Satz!");
    return true;
}

// Forms ViewLines records into lines. Returns the number and start of the
// last one (none for an empty page), because the state's nine-character texts
// cannot hold positions from 1,000,000,000 on.
struct LastRecord {
    std::int32_t recNo = 0;
    std::int64_t start = -1;
};
LastRecord formRecords(AppState& s, ViewPage& page)
{
    LastRecord last;
    for (int i = 0; i < s.ViewLines; ++i) {
        for (auto& chunk : s.ViewChunks)
            chunk.clear();
        last = {s.RecNo, s.FilePos};
        ViewNextRecord();
        // A delimited record ends before its delimiter, a fixed one where the read ended.
        const std::size_t length = isDelimited(s) ? static_cast<std::size_t>(s.ViewDelimPos)
                                                  : static_cast<std::size_t>(s.FilePos - last.start);
        page.records.push_back({last.recNo, last.start, length, page.lines.size()});
        page.linesPerRecord = static_cast<std::size_t>(s.ViewChunkCount);
        for (int k = 1; k <= s.ViewChunkCount; ++k)
            page.lines.push_back(s.ViewChunks[k].str());
    }
    return last;
}

ViewPage showPage(AppState& s)
{
    ViewPage page;
    page.scrollBars = ViewRecordLength() >= ScrollBarLength;
    s.DataFile.seek(s.FilePos);
    const LastRecord last = formRecords(s, page);
    if (last.start >= 0) {
        page.lastRecNo = platform::rightAligned(last.recNo, 7);
        page.lastStart = platform::rightAligned(last.start, 9);
    }
    return page;
}

// First and next page differ only in the wording of the estimate warning.
ViewPage forwardPage(const char* estimateWarning)
{
    AppState& s = appState();
    s.ViewChunkCount = 1;
    if (moveToLastPage(s) && s.RecForm != RecordForm::Fix)
        showError(estimateWarning);
    return showPage(s);
}

} // namespace

std::size_t ViewRecordLength()
{
    const AppState& s = appState();
    if (isDelimited(s) && s.ReadWindow > 0)
        return static_cast<std::size_t>(std::min<std::int32_t>(s.ReadWindow, RecBufSize));
    return bufferedRecordLength(s);
}

void ViewNextRecord()
{
    AppState& s = appState();
    s.ViewRecNoText = platform::rightAligned(s.RecNo, 7);
    s.ViewStartText = platform::rightAligned(s.FilePos, 9);

    // The record is what was read: at the end of the file fewer bytes, and
    // nothing of the previous record stays behind them.
    const std::size_t length = ViewRecordLength();
    const std::int64_t start = s.DataFile.position();
    const std::size_t got = s.DataFile.read(s.RecBuf.data(), length);
    std::fill(s.RecBuf.begin() + static_cast<std::ptrdiff_t>(got),
              s.RecBuf.begin() + static_cast<std::ptrdiff_t>(length), 0);
    // Zero bytes become blanks of the file's own character set, so that an
    // EBCDIC record still shows a blank after its translation.
    const unsigned char blank = s.RecType == CharacterSet::Ebcdic ? EbcdicBlank : AnsiBlank;
    std::replace(s.RecBuf.begin(), s.RecBuf.begin() + static_cast<std::ptrdiff_t>(got), static_cast<unsigned char>(0), blank);
    s.RecBuf2.fill(0);
    std::copy_n(s.RecBuf.begin(), got, s.RecBuf2.begin());
    s.FilePos = s.DataFile.position();

    std::size_t shown = got;
    s.ViewDelimPos = 0;
    if (isDelimited(s)) {
        // A record without delimiter in what was read (the last one of a file
        // without a final delimiter) is shown as read, and the next one starts
        // after it.
        const auto* hit = static_cast<const unsigned char*>(
            std::memchr(s.RecBuf.data(), s.RecDelim.firstByte(), got));
        shown = hit ? static_cast<std::size_t>(hit - s.RecBuf.data()) : got;
        s.ViewDelimPos = static_cast<std::int16_t>(shown);
        s.FilePos = start + static_cast<std::int64_t>(shown) + (hit ? 1 : 0);
        // Translated as far as it was read: the read window, which may reach
        // beyond RecLen.
        if (s.TransRead == 1)
            std::transform(s.RecBuf.begin(), s.RecBuf.begin() + static_cast<std::ptrdiff_t>(got), s.RecBuf.begin(),
                           [&s](unsigned char b) { return s.TranReadTable[b]; });
        s.RecBuf2.fill(0);
        std::copy_n(s.RecBuf.begin(), shown, s.RecBuf2.begin());
    }

    if (s.RecType == CharacterSet::Ascii) {
        platform::oemToAnsi(s.RecBuf2.data(), shown);
    } else if (s.RecType == CharacterSet::Ebcdic) {
        std::transform(s.RecBuf2.begin(), s.RecBuf2.begin() + static_cast<std::ptrdiff_t>(shown),
                       s.RecBuf2.begin(), [&s](unsigned char b) { return s.EbcToAnsTable[b]; });
    }

    s.DataFile.seek(s.FilePos);
    ++s.RecNo;
    if (length > ChunkSize)
        s.ViewChunkCount = static_cast<std::int16_t>(length / ChunkSize + 1);
    for (int k = 1; k <= s.ViewChunkCount; ++k)
        s.ViewChunks[k].clear();

    if (isVariable(s))
        formVariableChunks(s, shown);
    else
        formFixedChunks(s, shown);
}

void ShowPageRecords(std::vector<std::string>& lines)
{
    ViewPage page;
    (void)formRecords(appState(), page);
    lines.insert(lines.end(), page.lines.begin(), page.lines.end());
}

ViewPage ViewFirstPage()
{
    return forwardPage("Anzeige falsch bei var. Satzlg.");
}

ViewPage ViewNextPage()
{
    return forwardPage("Anzeige falsch bei var. Satzlg.!");
}

ViewPage ViewPreviousPage()
{
    AppState& s = appState();
    s.ViewChunkCount = 1;
    const std::int64_t pageBytes = std::int64_t{s.ViewLines} * static_cast<std::int64_t>(ViewRecordLength());
    s.FilePos -= 2 * pageBytes;
    s.RecNo -= 2 * s.ViewLines;
    // Positions of delimited records are not known backwards: they start over.
    if (s.FilePos < 0 || s.RecNo < 1 || isDelimited(s)) {
        s.FilePos = 0;
        s.RecNo = 1;
        showError("Erster Satz!");
    }
    return showPage(s);
}

std::optional<ViewPage> ViewGoTo()
{
    AppState& s = appState();
    s.ViewChunkCount = 1;
    if (isDelimited(s)) {
        ui().beep(platform::beep::Default);
        showError("Nicht erlaubt für var. Satzlg.!");
        return std::nullopt;
    }
    const std::int32_t n = platform::strToInt(ui().inputBox("Data_File", "Satz_Nummer:", ""));
    s.RecNo = n;
    s.FilePos = std::int64_t{s.RecLen} * (std::int64_t{n} - 1);
    if (n <= 0) {
        s.RecNo = 1;
        s.FilePos = 0;
    }
    moveToLastPage(s);
    return showPage(s);
}

std::size_t RecordLineBytes()
{
    return ChunkSize;
}

bool ViewRecordsDelimited()
{
    return isDelimited(appState());
}
