#include "input/scandatafile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include "state/appstate.h"
#include "input/openfile.h"
#include "platform/bytesearch.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "platform/numbers.h"

namespace {

constexpr unsigned char LineFeed = 0x0A;
// A record and its delimiter must fit the record buffers.
constexpr std::int64_t LongestRecord = RecBufSize - 1;
constexpr std::int32_t LongViewLimit = 255;
// The longest-record walk compares the bytes a word of this many at a time.
constexpr std::size_t WordSize = platform::MaskWordSize;

// Record numbers are 32-bit in the state, and the number of the record after
// a page or a run (one past the last record) must fit them too.
constexpr std::int64_t MostRecords = std::numeric_limits<std::int32_t>::max() - 1;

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
        if (s.RecForm == RecordForm::Fix) {
            ui().messageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR", platform::MsgIcon::Stop);
            s.RecLen = askRecordLength();
            s.RecEnd = RecordEnd::No;
        } else if (s.RecForm == RecordForm::Variable) {
            s.RecLen = 2;
            s.RecEnd = RecordEnd::No;
        }
    }
    if (s.RecEnd == RecordEnd::Yes) {
        s.RecDelim = std::string(1, static_cast<char>(LineFeed));
        s.RecLen = static_cast<std::int32_t>(s.FilePos + 1);
    }
    if (s.RecEnd == RecordEnd::No && s.RecLen == 0)
        s.RecLen = askRecordLength();
}

// What the longest-record walk has found so far.
struct Walk {
    std::int64_t records = 0;
    std::size_t longest = 0;
    bool tooLong = false;
};

// The delimiters of the word of a block that starts at offset word.
std::uint64_t wordDelimiters(std::span<const unsigned char> block, std::size_t word, unsigned char delimiter)
{
    if (word + WordSize <= block.size())
        return platform::wordMask(block.data() + word, delimiter);
    return platform::partialWordMask(block.data() + word, block.size() - word, delimiter);
}

// Measures the records that start in block, the file's bytes from the walk's
// position, a word of 64 bytes at a time: one compare gives all the record
// ends in a word. Each record is looked for in the RecBufSize bytes from its
// start, as one read of the record buffer there would give them; so unless the
// block is the last look at the file, a record stops the block when fewer bytes
// than that follow its start. Returns the bytes walked.
std::size_t measureBlock(std::span<const unsigned char> block, bool last, unsigned char delimiter, Walk& walk)
{
    const std::size_t size = block.size();
    const std::size_t stop = last ? size : size - RecBufSize + 1;
    std::size_t record = 0;
    // A record starts at most at the word being looked at, never after it.
    for (std::size_t word = 0; record < stop; word += WordSize) {
        if (word >= size) {
            // The last record has no delimiter: it ends at the end of the file.
            if (size - record > LongestRecord) {
                walk.tooLong = true;
            } else {
                ++walk.records;
                walk.longest = std::max(walk.longest, size - record);
                record = size;
            }
            return record;
        }
        if (word >= record + RecBufSize) {
            walk.tooLong = true;  // a whole record buffer without delimiter
            return record;
        }
        for (std::uint64_t ends = wordDelimiters(block, word, delimiter); ends != 0; ends &= ends - 1) {
            const std::size_t end = word + static_cast<std::size_t>(std::countr_zero(ends));
            const std::size_t length = end - record;
            if (length > LongestRecord) {
                walk.tooLong = true;
                return record;
            }
            ++walk.records;
            walk.longest = std::max(walk.longest, length);
            record = end + 1;
            if (record >= stop)
                return record;
        }
    }
    return record;
}

// Walks the file record by record, each one up to its delimiter, through the
// file's buffer. RecLen becomes the longest record plus one; returns the
// number of records measured.
std::int64_t measureLongestRecord(AppState& s)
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
    Walk walk;
    walk.longest = static_cast<std::size_t>(std::max(s.RecLen, 0));
    std::int64_t position = 0;
    while (position < s.FileSize && !walk.tooLong) {
        s.DataFile.seek(position);
        const std::span<const unsigned char> block = s.DataFile.peek(std::numeric_limits<std::size_t>::max());
        if (block.empty()) {
            // The file has shrunk since it was opened: the walk ends at its real end.
            s.FileSize = position;
            break;
        }
        // Fewer bytes than a record buffer: the end of the file, or of what is
        // left of it.
        const bool last = block.size() < RecBufSize || position + static_cast<std::int64_t>(block.size()) >= s.FileSize;
        position += static_cast<std::int64_t>(measureBlock(block, last, delimiter, walk));
    }
    if (walk.tooLong) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Satzlänge > 2010 gefunden!", "Error ", platform::MsgIcon::Stop);
    }
    // Room for the delimiter; a length taken before the walk (the first line's,
    // or a typed one) may already fill the buffers, the records never do.
    s.RecLen = static_cast<std::int32_t>(std::min<std::size_t>(walk.longest + 1, RecBufSize));
    s.FilePos = 0;
    s.DataFile.seek(0);
    return walk.records;
}

// RecCount from the records measured. More than the state can number are
// said once; the count then stops at the last record that can be numbered,
// so that everything shown or converted stays within it.
void takeRecordCount(AppState& s, std::int64_t records)
{
    s.RecCount = static_cast<std::int32_t>(std::min(records, MostRecords));
    if (records > MostRecords)
        ui().messageDialog("Die Datei hat mehr als " + std::to_string(MostRecords) + " Sätze. Nur die ersten " +
                               std::to_string(MostRecords) + " werden gezeigt und konvertiert.",
                           platform::MsgDlgType::Warning, platform::MsgButtons::Ok);
}

} // namespace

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
    std::int64_t records = s.RecLen > 0 ? s.FileSize / s.RecLen : 0;
    if (s.MakeFix != 0 || s.RecForm == RecordForm::Variable)
        records = measureLongestRecord(s);
    takeRecordCount(s, records);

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
