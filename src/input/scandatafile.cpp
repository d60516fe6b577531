#include "input/scandatafile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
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

// Walks the file record by record, each one looked for in the RecBufSize
// bytes from its start, as one read of the record buffer there gives them.
platform::WalkFigures walkRecords(AppState& s)
{
    platform::WalkSettings settings;
    settings.delimiter = s.RecDelim.firstByte();
    settings.window = RecBufSize;
    platform::RecordWalker walker(platform::fileSource(s.DataFile), 0, s.FileSize, settings);
    // A CR before the LF is the line end's, not the record's.
    const platform::WalkFigures walk = walker.measure(LongestRecord, settings.delimiter == LineFeed);
    // The file has shrunk since it was opened: the walk ended at its real end.
    if (!walk.tooLong && walker.endedEarly())
        s.FileSize = walker.position();
    return walk;
}

// Measures the longest record. RecLen becomes it plus one, the least being
// the length taken before; ReadWindow and FixedWidth are what reading and
// writing the records whole take. Returns the number of records measured.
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

    const platform::WalkFigures walk = walkRecords(s);
    if (walk.tooLong) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Satzlänge > 2010 gefunden!", "Error ", platform::MsgIcon::Stop);
    }
    // Room for the delimiter; a length taken before the walk (the first line's,
    // or a typed one) may already fill the buffers, the records never do.
    const std::size_t longest = std::max(walk.longest, static_cast<std::size_t>(std::max(s.RecLen, 0)));
    s.RecLen = static_cast<std::int32_t>(std::min<std::size_t>(longest + 1, RecBufSize));
    s.ReadWindow = static_cast<std::int32_t>(walk.longestDelimited);
    s.FixedWidth = static_cast<std::int32_t>(walk.longestWithoutCr + 2);
    s.FilePos = 0;
    s.DataFile.seek(0);
    return walk.records;
}

// Make-fixed shapes variable records only. A fixed file is still walked, which
// forgets a structure found before and finds a file that has shrunk, but its
// records keep the length they have: a window one byte longer, or one taken
// from a delimiter, would read them across each other.
void keepFixedRecords(AppState& s)
{
    const std::int32_t length = s.RecLen;
    measureLongestRecord(s);
    s.RecLen = length;
    s.ReadWindow = length;
    s.FixedWidth = 0;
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
    s.ReadWindow = 0;
    s.FixedWidth = 0;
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
    // Fixed records are read in windows of their length and written as they are.
    s.ReadWindow = s.RecLen;
    s.FixedWidth = 0;
    if (s.RecForm == RecordForm::Variable) {
        records = measureLongestRecord(s);
    } else if (s.MakeFix != 0) {
        keepFixedRecords(s);
        records = s.RecLen > 0 ? s.FileSize / s.RecLen : 0;
    }
    takeRecordCount(s, records);

    const std::int32_t limit = s.RecLen >= LongViewLimit ? 10 : 15;
    s.ViewLines = static_cast<std::int16_t>(std::min(s.RecCount, limit));
    s.RecBuf.fill(0);
    s.RecBuf2.fill(0);

    DeriveOutputNames();

    s.WorkDir = platform::currentDir();
    s.FilePos = 0;
    s.DataFile.seek(0);
}

void RaiseRecordLength(std::int32_t length)
{
    AppState& s = appState();
    const std::int32_t added = std::max(length - s.RecLen, 0);
    s.RecLen += added;
    // Unmeasured (0) stays unmeasured: the pass then takes its own measure.
    if (s.ReadWindow > 0)
        s.ReadWindow = std::min(s.ReadWindow + added, RecBufSize);
    if (s.FixedWidth > 0)
        s.FixedWidth += added;
}
