#include "input/scandatafile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytefile.h"
#include "platform/bytesearch.h"
#include "state/appstate.h"

namespace {

constexpr unsigned char LineFeed = 0x0A;
// A record and its delimiter must fit the record buffers.
constexpr std::int64_t LongestRecord = RecBufSize - 1;

// Asks until the length fits the record buffers.
std::int32_t askRecordLength(ScanObserver& observer)
{
    for (;;) {
        const std::int32_t length = observer.recordLength();
        if (length >= 1 && length <= RecBufSize)
            return length;
        observer.report(ScanEvent::LengthOutOfRange);
    }
}

// Reads the first block and takes the record length from its first line end,
// or from the person when there is none.
void measureFirstLineEnd(platform::ByteFile& file, FileLayout& layout, ScanObserver& observer)
{
    std::vector<unsigned char> first(RecBufSize);
    const std::size_t got = file.read(first.data(), first.size());
    const std::int32_t lineLength = FirstLineEndLength({first.data(), got});
    if (lineLength == 0 && layout.recForm == RecordForm::Fix) {
        observer.report(ScanEvent::NoLineEnd);
        layout.recLen = askRecordLength(observer);
        layout.recEnd = RecordEnd::No;
    } else if (lineLength == 0) {
        layout.recLen = 2;
        layout.recEnd = RecordEnd::No;
    }
    if (layout.recEnd == RecordEnd::Yes) {
        layout.recDelim = LineFeed;
        layout.recLen = lineLength;
    }
    if (layout.recEnd == RecordEnd::No && layout.recLen == 0)
        layout.recLen = askRecordLength(observer);
}

// Walks the file record by record, each one looked for in the RecBufSize
// bytes from its start, as one read of the record buffer there gives them.
platform::WalkFigures walkRecords(platform::ByteFile& file, FileLayout& layout)
{
    platform::WalkSettings settings;
    settings.delimiter = layout.recDelim;
    settings.window = RecBufSize;
    platform::RecordWalker walker(platform::fileSource(file), 0, layout.fileSize, settings);
    // A CR before the LF is the line end's, not the record's.
    const platform::WalkFigures walk = walker.measure(LongestRecord, settings.delimiter == LineFeed);
    // The file has shrunk since it was opened: the walk ended at its real end.
    if (!walk.tooLong && walker.endedEarly())
        layout.fileSize = walker.position();
    return walk;
}

// Measures the longest record. recLen becomes it plus one, the least being
// the length taken before; readWindow and fixedWidth are what reading and
// writing the records whole take.
void measureLongestRecord(platform::ByteFile& file, FileLayout& layout, ScanObserver& observer)
{
    file.seek(0);
    observer.report(ScanEvent::WalkStarts);
    const platform::WalkFigures walk = walkRecords(file, layout);
    layout.tooLong = walk.tooLong;
    if (walk.tooLong)
        observer.report(ScanEvent::RecordTooLong);
    // Room for the delimiter; a length taken before the walk (the first line's,
    // or a typed one) may already fill the buffers, the records never do.
    const std::size_t longest = std::max(walk.longest, static_cast<std::size_t>(std::max(layout.recLen, 0)));
    layout.longest = walk.longest;
    layout.recLen = static_cast<std::int32_t>(std::min<std::size_t>(longest + 1, RecBufSize));
    layout.readWindow = static_cast<std::int32_t>(walk.longestDelimited);
    layout.fixedWidth = static_cast<std::int32_t>(walk.longestWithoutCr + 2);
    layout.records = walk.records;
    file.seek(0);
}

// Make-fixed shapes variable records only. A fixed file is still walked, which
// forgets a structure found before and finds a file that has shrunk, but its
// records keep the length they have: a window one byte longer, or one taken
// from a delimiter, would read them across each other.
void keepFixedRecords(platform::ByteFile& file, FileLayout& layout, ScanObserver& observer)
{
    const std::int32_t length = layout.recLen;
    measureLongestRecord(file, layout, observer);
    layout.recLen = length;
    layout.readWindow = length;
    layout.fixedWidth = 0;
    layout.longest = 0;
    layout.tooLong = false;
    layout.records = FixedRecordCount(layout.fileSize, length);
}

} // namespace

std::int32_t FileLayout::numberedRecords() const
{
    return static_cast<std::int32_t>(std::min(records, MostNumberedRecords));
}

std::int32_t FirstLineEndLength(std::span<const unsigned char> first)
{
    const std::size_t searched = std::min<std::size_t>(first.size(), RecBufSize);
    const auto* lineEnd = static_cast<const unsigned char*>(std::memchr(first.data(), LineFeed, searched));
    return lineEnd ? static_cast<std::int32_t>(lineEnd - first.data() + 1) : 0;
}

std::int64_t FixedRecordCount(std::int64_t size, std::int32_t length)
{
    if (length <= 0 || size <= 0)
        return 0;
    return (size + length - 1) / length;
}

std::string TooManyRecordsText()
{
    return "Die Datei hat mehr als " + std::to_string(MostNumberedRecords) + " Sätze. Nur die ersten " +
           std::to_string(MostNumberedRecords) + " werden gezeigt und konvertiert.";
}

FileLayout ScanDataFile(platform::ByteFile& file, const ScanChoice& choice, ScanObserver& observer)
{
    FileLayout layout;
    layout.recForm = choice.recForm;
    layout.recEnd = choice.recEnd;
    layout.recDelim = choice.recDelim;
    layout.fileSize = file.size();
    file.seek(0);

    measureFirstLineEnd(file, layout, observer);
    layout.records = FixedRecordCount(layout.fileSize, layout.recLen);
    // Fixed records are read in windows of their length and written as they are.
    layout.readWindow = layout.recLen;
    layout.fixedWidth = 0;
    if (layout.recForm == RecordForm::Variable)
        measureLongestRecord(file, layout, observer);
    else if (choice.makeFix)
        keepFixedRecords(file, layout, observer);
    if (layout.records > MostNumberedRecords)
        observer.report(ScanEvent::TooManyRecords);
    file.seek(0);
    return layout;
}
