#include "input/scandatafile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "state/appstate.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "platform/numbers.h"

namespace {

constexpr unsigned char LineFeed = 0x0A;
// A record and its delimiter must fit the record buffers.
constexpr std::int64_t LongestRecord = RecBufSize - 1;
constexpr std::int32_t LongViewLimit = 255;

// Record counts are 32-bit in the state; a file of more records than that
// reports the largest count rather than a wrapped one.
std::int32_t saturatedCount(std::int64_t count)
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// Asks until the length fits the record buffers. Text that is not a number,
// also the empty default of a cancelled box, throws ConvertError and so ends
// the open command.
std::int32_t askRecordLength()
{
    for (;;) {
        const std::int32_t length = platform::strToInt(ui().inputBox("InputBox", "Satz_Länge:", ""));
        if (length >= 1 && length <= RecBufSize)
            return length;
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Satzlänge muss zwischen 1 und 2010 liegen!", "ERROR", platform::MsgIcon::Stop);
    }
}

// Reads the first block and takes the record length from its first line end,
// or from the person when there is none.
void measureFirstLineEnd(AppState& s)
{
    s.RecBuf.fill(0);
    const std::size_t got = s.DataFile.read(s.RecBuf.data(), RecBufSize);
    const auto* lineEnd = static_cast<const unsigned char*>(std::memchr(s.RecBuf.data(), LineFeed, got));
    if (lineEnd) {
        s.FilePos = lineEnd - s.RecBuf.data();
    } else {
        s.FilePos = RecBufSize;
        if (s.RecForm == "FIX") {
            ui().messageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR", platform::MsgIcon::Stop);
            s.RecLen = askRecordLength();
            s.RecEnd = "NO";
        } else if (s.RecForm == "VARIABLE") {
            s.RecLen = 2;
            s.RecEnd = "NO";
        }
    }
    if (s.RecEnd == "YES") {
        s.RecDelim = std::string(1, static_cast<char>(LineFeed));
        s.RecLen = static_cast<std::int32_t>(s.FilePos + 1);
    }
    if (s.RecEnd == "NO" && s.RecLen == 0)
        s.RecLen = askRecordLength();
}

// Walks the file record by record: one read of up to a block at the record's
// start, one seek to the byte after its delimiter. RecLen becomes the longest
// record plus one, RecCount the number of records measured.
void measureLongestRecord(AppState& s)
{
    if (s.StructOpen == 1) {
        ui().beep(platform::beep::Default);
        s.StructOpen = 0;  // a structure found before no longer applies
    }
    s.FieldWidths.fill(0);
    s.FilePos = 0;
    s.DataFile.seek(0);
    ui().beep(platform::beep::Exclamation);

    const unsigned char delimiter = s.RecDelim.firstByte();
    std::int64_t measured = 0;
    while (s.FilePos < s.FileSize) {
        // The block is looked at where the file's buffer holds it: only its
        // length matters here, and RecBuf is cleared after the walk anyway.
        const std::span<const unsigned char> block = s.DataFile.peek(RecBufSize);
        const std::size_t got = block.size();
        const auto* hit = static_cast<const unsigned char*>(std::memchr(block.data(), delimiter, got));
        // Only the bytes read count: a last record without delimiter ends at
        // the end of the file, a full block without one is too long.
        const std::int64_t length = hit ? hit - block.data() : static_cast<std::int64_t>(got);
        if (length > LongestRecord || (!hit && got == RecBufSize)) {
            ui().beep(platform::beep::CriticalStop);
            ui().messageBox("Satzlänge > 2010 gefunden!", "Error ", platform::MsgIcon::Stop);
            break;
        }
        ++measured;
        s.RecLen = std::max(s.RecLen, static_cast<std::int32_t>(length));
        s.FilePos = std::min(s.FilePos + length + 1, s.FileSize);
        s.DataFile.seek(s.FilePos);
    }
    s.RecCount = saturatedCount(measured);
    // Room for the delimiter; a length taken before the walk (the first line's,
    // or a typed one) may already fill the buffers, the records never do.
    s.RecLen = std::min(s.RecLen + 1, RecBufSize);
    s.FilePos = 0;
    s.DataFile.seek(0);
}

// Byte offsets at which the characters of text start.
std::vector<std::size_t> characterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i == 0 || platform::startsUtf8Character(text[i]))
            starts.push_back(i);
    return starts;
}

} // namespace

std::string OutputBaseName(std::string_view fileTitle)
{
    std::string base(fileTitle);
    const std::size_t length = characterStarts(base).size();
    if (length > 11) {
        const auto starts = characterStarts(base);
        base.erase(starts[1], starts[2] - starts[1]);
    }
    if (length > 4) {
        const auto starts = characterStarts(base);
        base.erase(starts[starts.size() - 4]);
    }
    return base;
}

void ScanDataFile()
{
    AppState& s = appState();
    if (s.DataOpen == 1) {
        s.DataFile.close();
        s.DataOpen = 0;
    }
    s.WorkDir = platform::currentDir();
    s.FilePos = 0;
    s.RecLen = 0;
    s.RecCount = 0;
    s.RecNo = 1;

    s.DataFileName = s.InFileName;
    s.DataFile.open(s.DataFileName.str());
    s.DataOpen = 1;
    s.FileSize = s.DataFile.size();
    s.FilePos = 0;
    s.DataFile.seek(0);

    measureFirstLineEnd(s);
    s.RecCount = s.RecLen > 0 ? saturatedCount(s.FileSize / s.RecLen) : 0;

    if (s.MakeFix != 0 || s.RecForm == "VARIABLE")
        measureLongestRecord(s);

    const std::int32_t limit = s.RecLen >= LongViewLimit ? 10 : 15;
    s.ViewLines = static_cast<std::int16_t>(std::min(s.RecCount, limit));
    s.RecBuf.fill(0);
    s.RecBuf2.fill(0);

    s.BaseName = OutputBaseName(s.FileTitle.view());
    s.OutFileName = s.BaseName.str() + "c" + ".dat";
    s.StructFileName = s.BaseName.str() + ".std";
    s.SampleFileName = s.BaseName.str() + ".exp";

    s.WorkDir = platform::currentDir();
    s.FilePos = 0;
    s.DataFile.seek(0);
}
