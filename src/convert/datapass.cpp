#include "convert/datapass.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "convert/bytetranslate.h"
#include "convert/controlcodes.h"
#include "convert/convertrun.h"
#include "convert/outputfile.h"
#include "convert/selection.h"
#include "convert/shaping.h"
#include "options/optionrules.h"
#include "platform/errors.h"
#include "platform/placedwrite.h"

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr std::size_t InsTextCapacity = 256;
constexpr std::size_t PeekSize = std::size_t{1} << 20;

// How the record loop of one output file ended, and at which record.
struct LoopEnd {
    FileEnd end = FileEnd::LoopDone;
    std::int64_t record = 0;  // the record that was not done (Stopped, SectionDone, Failed)
};

// A byte range of every record, from 0, end excluded.
struct ByteRange {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Everything about the records that stays the same for the whole pass.
struct PassRules {
    bool variable = false;
    // Fixed records: their length. Variable records: the window a record is
    // read through, long enough for the longest one with its delimiter.
    std::size_t recLen = 0;
    // Bytes of the record's own line end: CR LF of a shaped record, the last
    // two (or the one) bytes of a fixed record with RecEnd YES, or none.
    std::size_t lineEnd = 0;
    unsigned char blank = ' ';
    bool crToBlank = false;
    ShapeSettings shape;
    Insertion insertion;  // already translated, like the record it goes into
    // The blank for a zero byte and the translation in one look-up.
    CodeTable cleanAndTranslate{};
    ByteTranslator translator;
    // Variable records are cleaned before they are shaped; a zero byte that
    // the translation on read made is data by then, and only translated.
    ByteTranslator shapedTranslator;
    bool runNumbers = false;
    bool ebcdicDigits = false;
    bool selectAll = false;  // neither part nor cross-section: every record is written
    std::vector<ByteRange> keep;
    // Fixed records that need nothing but the table (and CR LF): many at a time.
    bool plain = false;
    OutputForm outputForm;
};

std::vector<ByteRange> keepRangesOf(const ConversionSettings& c)
{
    std::vector<ByteRange> ranges;
    for (const KeepRange& range : c.keepRanges) {
        const std::int64_t first = std::max<std::int64_t>(range.first, 1);
        const std::int64_t last = std::min<std::int64_t>(range.last, LongestSourceRecord);
        if (first <= last)
            ranges.push_back({static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last)});
    }
    return ranges;
}

bool toEbcdicDigits(const ConversionSettings& c)
{
    const bool toEbcdic =
        c.transName == Translation::AscToEbc || c.transName == Translation::AnsToEbc || c.recType == CharacterSet::Ebcdic;
    const bool byToken = toEbcdic && c.transName != Translation::EbcToAsc && c.transName != Translation::EbcToAns;
    // A digit as the record's bytes go: through the table on reading, then the translation.
    CodeTable digits = c.table;
    if (c.translateOnRead)
        for (std::size_t b = 0; b < digits.size(); ++b)
            digits[b] = c.table[c.readTable[b]];
    return RunNoInEbcdic(c.transName, digits, c.recType == CharacterSet::Ebcdic, byToken);
}

PassRules passRules(const ConversionSettings& c)
{
    PassRules p;
    p.variable = c.recForm == RecordForm::Variable;
    const std::int32_t window = c.readWindow > 0 && p.variable ? c.readWindow : c.recLen;
    p.recLen = static_cast<std::size_t>(std::clamp(window, 0, RecBufSize));
    if (p.variable)
        p.lineEnd = 2;
    else if (c.recEnd == RecordEnd::Yes)
        p.lineEnd = std::min<std::size_t>(2, p.recLen);
    p.blank = c.recType == CharacterSet::Ebcdic ? 0x40 : 0x20;
    p.crToBlank = p.variable && c.fieldDelimOn == 2;
    for (std::size_t b = 0; b < 256; ++b) {
        const unsigned char cleaned = b == 0 ? p.blank : static_cast<unsigned char>(b);
        p.cleanAndTranslate[b] = c.table[cleaned];
    }
    p.translator = ByteTranslator(p.cleanAndTranslate);
    if (p.variable)
        p.shapedTranslator = ByteTranslator(c.table);
    p.insertion = c.insertion;
    if (p.insertion.text.size() > InsTextCapacity)
        p.insertion.text.resize(InsTextCapacity);
    // Translating byte by byte, the text may as well be translated once, before
    // it goes into each record: the record is then translated as a whole.
    for (char& ch : p.insertion.text)
        ch = static_cast<char>(p.cleanAndTranslate[static_cast<unsigned char>(ch)]);
    p.runNumbers = c.runNoOn;
    p.ebcdicDigits = toEbcdicDigits(c);
    p.selectAll = !c.selection.partOn && !c.selection.avOn;
    p.keep = keepRangesOf(c);
    p.outputForm = c.outputForm;
    p.plain = !p.variable && !p.insertion.on() && !p.runNumbers && p.selectAll && p.keep.empty() &&
              p.outputForm.asWritten();
    return p;
}

// The line end of a record is the program's CR LF, not data: it keeps its bytes.
void translateLineEnd(unsigned char* end, const unsigned char* source, std::size_t count, const CodeTable& table)
{
    for (std::size_t k = 0; k < count; ++k)
        end[k] = source[k] == CR || source[k] == LF ? source[k] : table[source[k]];
}

// One pass over the records of the input into output files.
class DataPass {
public:
    DataPass(const ConversionSettings& settings, RecordSource& source, const OutputTarget& target,
             PassObserver& observer)
        : m_settings(settings),
          m_rules(passRules(settings)),
          m_input(source.file()),
          m_target(target),
          m_observer(observer),
          m_run(settings.start),
          m_pacer(m_observer, m_run, m_progress, &source.file()),
          m_source(source.records()),
          m_recoder(m_rules.outputForm)
    {
        if (m_source) {
            m_rules.plain = false;
            m_rules.recLen = static_cast<std::size_t>(std::clamp(settings.recLen, 0, LongestSourceRecord));
        }
    }

    PassResult run();

private:
    PassResult finish(PassResult& result);
    [[nodiscard]] bool split() const;
    [[nodiscard]] bool recordsCanBeRead();
    void prepareShaping();
    [[nodiscard]] std::size_t longestShapedRecord();
    FileEnd outputFile();
    LoopEnd recordLoop(std::int64_t count);
    // Moves the input past count records without converting them.
    void skipRecords(std::int64_t count);
    // Plain records, up to limit, straight from the file's buffer into the
    // output's; how many, 0 when the next one takes the full way.
    std::int64_t plainRecords(std::int64_t limit);
    // How many threads may write the whole records of this output file into
    // their places in it at once; 1 when they go one after the other.
    [[nodiscard]] std::size_t placedThreadsFor(std::int64_t count);
    // The whole records of the loop, up to count, converted by threads that
    // each write into the records' places; i is the next record to go on with.
    LoopEnd placedRecords(std::int64_t count, std::size_t threads, std::int64_t& i);
    // Record k of a block, as plainRecords or readFixed makes it (on any
    // thread); whether its bytes may hold a control code.
    bool placeRecord(unsigned char* out, const unsigned char* source, std::int64_t runNo) const;
    // What record() does around each record of a converted block, in order:
    // how many records it took, fewer when the run was stopped at the next.
    std::size_t placedBlockTaken(const platform::PlacedBlock& block, std::span<const unsigned char> flags);
    void placedRecordTaken(const platform::PlacedBlock& block, std::span<const unsigned char> flags, std::size_t k);
    // The file's bytes from position on, at least length of them where the
    // file has them.
    std::span<const unsigned char> windowAt(std::int64_t position, std::size_t length);
    // One record; what ends the loop with it, or LoopDone to go on.
    FileEnd record(std::int64_t i);
    // Record i is not in the file any more: said, and the file fails.
    FileEnd missingRecord(std::int64_t i);
    // The end of a stream before record i: the loop is done.
    FileEnd inputEnded(std::int64_t i);
    // A stream's records, counted now: what would have been checked before the loop.
    [[nodiscard]] bool countHolds(std::int64_t records);
    // The next record, translated, at the record buffer's start (after a
    // prefix's room); its length, or 0 when a field does not fit.
    [[nodiscard]] std::size_t readFixed(std::size_t offset);
    [[nodiscard]] std::size_t readVariable(std::size_t offset);
    // The next record from the source, as readFixed reads a fixed one; nothing
    // when the source has no more.
    [[nodiscard]] std::optional<std::size_t> readFromSource(std::size_t offset);
    // Where the variable record at the input's position ends, read into bytes
    // and cleaned as for converting; the input stays where it was.
    [[nodiscard]] RecordBounds boundsOfNext(unsigned char* bytes);
    void cleanAsRead(unsigned char* bytes, std::size_t count) const;
    [[nodiscard]] std::size_t insert(std::size_t length);
    void write(std::size_t length, std::int64_t runNo);
    void checkControlCodes(std::size_t length);

    const ConversionSettings& m_settings;
    PassRules m_rules;
    platform::ByteFile& m_input;
    const OutputTarget& m_target;
    PassJournal m_observer;
    RunState m_run;
    Progress m_progress;
    RunPacer m_pacer;
    RecordReader* m_source = nullptr;
    RecordRecoder m_recoder;
    OutputFile m_output;
    // Each record is built where it goes, at the end of the output's buffer;
    // a record that is not written is simply not counted there.
    unsigned char* m_record = nullptr;
    std::size_t m_recordCapacity = 0;
    // The file's bytes from m_windowStart on, as its buffer holds them.
    std::span<const unsigned char> m_window;
    std::int64_t m_windowStart = 0;
    std::vector<unsigned char> m_work;
    std::vector<unsigned char> m_raw;
    std::vector<std::int32_t> m_placed;
    bool m_started = false;  // the first record has been taken
    std::int64_t m_recordsRead = 0;
    std::int64_t m_recordsWritten = 0;  // of the output file being written
    std::int64_t m_writtenWhole = 0;    // of the output files that took their names
    bool m_fatal = false;  // the whole pass ends with this output file
    // False when the fixed record just read holds no byte below 0x20.
    bool m_mayHaveControl = true;
    // The line end of the record just read: the rules', or none for the short
    // last record of a fixed file.
    std::size_t m_lineEnd = 0;
    // Bytes of that short last record, 0 when there was none.
    std::size_t m_shortRecord = 0;
    // A stream ended before the record being read.
    bool m_inputEnded = false;
    std::int64_t m_progressCountdown = 0;  // records until the next progress step
    std::string m_lastName;
    std::size_t m_placedThreads = 1;
};

bool DataPass::recordsCanBeRead()
{
    if (m_rules.recLen > 0)
        return true;
    Report(EventKind::RecordLengthZero, m_observer);
    return false;
}

void DataPass::prepareShaping()
{
    std::int32_t width = m_settings.fixedWidth;
    const bool fit = m_settings.fieldDelim.has_value() && !m_settings.fieldWidths.empty();
    m_rules.shape = ShapeSettingsFor(m_settings, static_cast<std::int32_t>(m_rules.recLen));
    if (m_rules.variable && !fit && width <= 0)
        width = static_cast<std::int32_t>(longestShapedRecord());
    if (width > 0)
        m_rules.shape.width = std::max(width, 2);
    const std::size_t shaped = std::max<std::size_t>(
        {m_rules.recLen, static_cast<std::size_t>(m_rules.shape.width),
         static_cast<std::size_t>(m_rules.shape.fitWidth) + 2});
    // Room for the longest record after shaping, insertion, number and line end.
    m_recordCapacity =
        m_recoder.room(shaped + ShapeMargin + InsTextCapacity + RunNoLength + 2 * LineEndLength);
}

// Every variable record made fixed takes one length: the window, or more for
// the longest record's data and CR LF (an LF file's longest line has no room
// for the CR in it).
std::size_t DataPass::longestShapedRecord()
{
    const std::int64_t start = m_input.position();
    m_input.seek(0);
    std::vector<unsigned char> bytes(m_rules.recLen + ShapeMargin);
    std::size_t longest = 0;
    for (std::int64_t k = 0; k < m_settings.recCount; ++k) {
        const RecordBounds bounds = boundsOfNext(bytes.data());
        if (bounds.consumed == 0)
            break;
        longest = std::max(longest, bounds.dataEnd);
        m_input.seek(m_input.position() + static_cast<std::int64_t>(bounds.consumed));
    }
    m_input.seek(start);
    return std::max(m_rules.recLen, longest + LineEndLength);
}

RecordBounds DataPass::boundsOfNext(unsigned char* bytes)
{
    const std::int64_t start = m_input.position();
    const std::size_t count = m_input.read(bytes, m_rules.recLen);
    m_input.seek(start);
    cleanAsRead(bytes, count);
    return FindRecord(bytes, count, m_rules.shape);
}

// What a variable record's bytes are before its end is looked for: zero bytes,
// and CRs where they count as data, become blanks. Reading and skipping share
// it, so that a skipped record ends where a read one would.
void DataPass::cleanAsRead(unsigned char* bytes, std::size_t count) const
{
    const unsigned char blank = m_rules.blank;
    const bool crToBlank = m_rules.crToBlank;
    for (std::size_t p = 0; p < count; ++p) {
        const unsigned char b = bytes[p];
        bytes[p] = b == 0 || (crToBlank && b == CR) ? blank : b;
    }
}

PassResult DataPass::run()
{
    PassResult result;
    ResetCodeCounts(m_run);
    if (!recordsCanBeRead()) {
        result.end = PassEnd::Failed;
        return finish(result);
    }
    try {
        m_input.seek(0);
        prepareShaping();
        const bool splitTarget = m_target.kind == OutputTarget::Kind::Split;
        const SplitFigures figures = PrepareSplitFigures(m_settings.recCount, splitTarget ? m_target.splitCount : 0);
        m_run.splitFiles = figures.files;
        m_run.splitLastCount = figures.lastCount;
        m_run.splitNo = 1;
        m_run.lastSplit = false;
        m_run.runNo = m_settings.runNoStart;
        m_progress.bytesInAll = m_settings.countedAsRead ? 0 : m_input.size();
        bool moreFiles = true;
        while (moreFiles) {
            const FileEnd end = outputFile();
            m_run.runNo = 1;
            m_run.recSelected = false;
            result.end = Worse(result.end, PassEndOf(end));
            // A stopped or declined split file ends only itself.
            moreFiles = !m_fatal && split() && !m_run.lastSplit;
        }
    } catch (const OutputError& error) {
        ReportOutputError(error, m_observer);
        result.end = PassEnd::Failed;
    } catch (const platform::IoError& error) {
        // The record that cannot be read ends the run; its unfinished output is dropped.
        m_output.discard();
        ReportInputError(error, m_observer);
        result.end = PassEnd::Failed;
    }
    result.lastName = m_lastName;
    result.shortRecord = m_shortRecord;
    result.threads = m_placedThreads;
    return finish(result);
}

PassResult DataPass::finish(PassResult& result)
{
    if (m_shortRecord > 0 && result.end == PassEnd::Finished) {
        Event event;
        event.kind = EventKind::ShortLastRecord;
        event.bytes = m_shortRecord;
        m_observer.report(event);
    }
    result.run = m_run;
    result.recordsRead = m_recordsRead;
    m_observer.fill(result);
    result.recordsWritten = m_writtenWhole;
    return result;
}

bool DataPass::split() const
{
    return m_target.kind == OutputTarget::Kind::Split && m_target.splitCount != 0 && m_run.splitFiles > 1;
}

FileEnd DataPass::outputFile()
{
    RunState& run = m_run;
    const bool split = this->split();
    std::string name = m_target.name;
    run.recCount = m_settings.recCount;
    run.recordNo = 0;
    m_recordsWritten = 0;
    if (split) {
        run.recCount = m_target.splitCount;
        name = SplitFileName(m_target.name, run.splitNo);
        StartProgress(run.recCount, run);
        m_progress.pen = run.splitNo % 2 == 0 ? PenColor::Red : PenColor::Blue;
        m_progress.fileNo = run.splitNo;
        m_progress.files = run.splitFiles;
        m_progress.fileName = name;
        m_progress.recordsInAll = run.recCount;
        m_pacer.finish();
        if (run.splitNo == run.splitFiles) {
            run.lastSplit = true;
            run.recCount = run.splitLastCount;
        }
        ++run.splitNo;
    }
    m_lastName = name;
    StartProgress(run.recCount, run);
    const std::int64_t loopCount = m_settings.selection.partOn ? m_settings.selection.partStop : run.recCount;
    const bool direct = m_target.kind == OutputTarget::Kind::Descriptor;
    if (!direct && RefuseSameFile(name, m_settings.inputName, m_observer)) {
        m_fatal = true;
        return FileEnd::Refused;
    }
    // A split run asks for every split file; so does a run whose split count
    // gave one file, which would otherwise replace a file without asking.
    if (!direct && !MayOverwrite(name, m_settings.nameInQuestions, m_observer)) {
        // The next split file takes the records after this one's, not these.
        if (split)
            skipRecords(loopCount);
        return FileEnd::Declined;
    }
    try {
        if (direct)
            m_output.createOnDescriptor(m_target.descriptor, name);
        else
            m_output.create(name);
        m_window = {};
        m_progress.fileName = name;
        m_progress.ctrlLine.assign(1, '0');
        m_progress.recordsInAll = run.recCount;
        m_pacer.finish();
        if (!CheckBeforeLoop(run.recCount, m_settings.selection, PassKind::Data, run, m_observer)) {
            m_output.discard();
            m_fatal = true;
            return FileEnd::Failed;
        }
        run.recCount = loopCount;
        m_progressCountdown = run.progressStep;
        LoopEnd loop = recordLoop(loopCount);
        if (m_settings.countedAsRead && loop.end == FileEnd::LoopDone && !countHolds(run.recCount))
            loop = {FileEnd::Failed, run.recCount + 1};
        if (loop.end != FileEnd::LoopDone && split)
            skipRecords(loopCount - loop.record + 1);
        EndOutputFile(m_output, loop.end, m_settings.hexLogOn, m_observer);
        if (IsComplete(loop.end))
            m_writtenWhole += m_recordsWritten;
        return loop.end;
    } catch (const OutputError& error) {
        m_output.discard();
        ReportOutputError(error, m_observer);
        m_fatal = true;
        return FileEnd::Failed;
    }
}

LoopEnd DataPass::recordLoop(std::int64_t count)
{
    LoopEnd loop;
    std::int64_t i = 1;
    if (const std::size_t threads = placedThreadsFor(count); threads > 1)
        loop = placedRecords(count, threads, i);
    while (loop.end == FileEnd::LoopDone && i <= count) {
        // The counter shows the records done, however many went at once.
        m_run.recordNo = i - 1;
        if (m_rules.plain && m_started) {
            const std::int64_t done = plainRecords(
                std::min({count - i + 1, static_cast<std::int64_t>(m_pacer.quietRecords()), m_progressCountdown - 1}));
            i += done;
            if (done > 0)
                continue;
        }
        const FileEnd end = record(i);
        if (m_inputEnded) {
            m_run.recCount = i - 1;
            break;
        }
        if (end != FileEnd::LoopDone) {
            loop = {end, i};
            break;
        }
        ++i;
    }
    m_run.recordNo = i - 1;
    m_pacer.finish();
    return loop;
}

void DataPass::skipRecords(std::int64_t count)
{
    if (count <= 0)
        return;
    if (m_source) {
        for (std::int64_t k = 0; k < count && m_source->next(); ++k) {
        }
        return;
    }
    if (!m_rules.variable) {
        const std::int64_t end = m_input.position() + count * static_cast<std::int64_t>(m_rules.recLen);
        m_input.seek(std::min(end, m_input.size()));
        return;
    }
    std::vector<unsigned char> bytes(m_rules.recLen + ShapeMargin);
    for (std::int64_t k = 0; k < count; ++k) {
        const std::size_t consumed = boundsOfNext(bytes.data()).consumed;
        if (consumed == 0)
            break;
        m_input.seek(m_input.position() + static_cast<std::int64_t>(consumed));
    }
}

FileEnd DataPass::record(std::int64_t i)
{
    m_started = true;
    if (m_pacer.recordTop())
        return FileEnd::Stopped;
    // Every progressStep-th record: i counts from 1 and the step stays for the file.
    if (--m_progressCountdown == 0) {
        m_progressCountdown = m_run.progressStep;
        ProgressAdvance(i, m_run);
    }
    if (m_rules.selectAll)
        m_run.recSelected = true;
    else if (!SelectRecord(i, m_settings.selection, PassKind::Data, m_run))
        return FileEnd::SectionDone;

    m_record = m_output.reserve(m_recordCapacity);
    m_lineEnd = m_rules.lineEnd;
    const std::size_t offset = m_rules.insertion.room();
    std::size_t read = 0;
    if (m_source) {
        // A record from a source may be empty; only a missing one fails.
        const auto got = readFromSource(offset);
        if (!got && m_settings.countedAsRead)
            return inputEnded(i);
        if (!got)
            return missingRecord(i);
        read = *got;
    } else {
        read = m_rules.variable ? readVariable(offset) : readFixed(offset);
        if (read == 0 && !m_rules.variable && m_settings.countedAsRead)
            return inputEnded(i);
        if (read == 0 && !m_rules.variable)
            return missingRecord(i);
        if (read == 0)
            return FileEnd::Failed;
    }
    ++m_recordsRead;
    const std::size_t length = insert(read);
    const std::int64_t runNo = m_run.runNo;
    ++m_run.runNo;  // the record counter step
    checkControlCodes(length);
    if (m_run.recSelected)
        write(length, runNo);
    return FileEnd::LoopDone;
}

FileEnd DataPass::missingRecord(std::int64_t i)
{
    Event event;
    event.kind = EventKind::RecordMissing;
    event.record = i;
    m_observer.report(event);
    return FileEnd::Failed;
}

FileEnd DataPass::inputEnded(std::int64_t)
{
    m_inputEnded = true;
    return FileEnd::LoopDone;
}

bool DataPass::countHolds(std::int64_t records)
{
    if (!CheckBeforeLoop(records, m_settings.selection, PassKind::Data, m_run, m_observer))
        return false;
    if (!m_rules.runNumbers)
        return true;
    const auto refused = RunningNumberCheck(m_settings.runNoStart, records);
    if (refused)
        Report(m_settings.runNoStart < 0 ? EventKind::RunNoBelowZero : EventKind::RunNoTooLarge, m_observer);
    return !refused;
}

std::span<const unsigned char> DataPass::windowAt(std::int64_t position, std::size_t length)
{
    const std::int64_t windowEnd = m_windowStart + static_cast<std::int64_t>(m_window.size());
    if (position < m_windowStart || position + static_cast<std::int64_t>(length) > windowEnd) {
        m_window = m_input.peek(PeekSize);
        m_windowStart = position;
    }
    return m_window.subspan(static_cast<std::size_t>(position - m_windowStart));
}

// What record() does for each of them, without the calls in between: they are
// all selected, the clock and the progress bar have nothing to do before the
// last of them, and each ends in its own line end or the CR LF that write()
// would add.
std::int64_t DataPass::plainRecords(std::int64_t limit)
{
    constexpr std::size_t MaxBytes = std::size_t{256} << 10;
    const std::size_t length = m_rules.recLen;
    const std::size_t ownEnd = m_rules.lineEnd;
    const std::size_t outLength = ownEnd > 0 ? length : length + LineEndLength;
    if (limit <= 0)
        return 0;
    m_lineEnd = ownEnd;
    const std::int64_t position = m_input.position();
    const std::span<const unsigned char> window = windowAt(position, length);
    const std::size_t count =
        std::min({static_cast<std::size_t>(limit), window.size() / length, MaxBytes / outLength});
    if (count == 0)
        return 0;
    unsigned char* out = m_output.reserve(count * outLength);
    const std::size_t translated = length - ownEnd;
    for (std::size_t k = 0; k < count; ++k) {
        m_record = out + k * outLength;
        const unsigned char* source = window.data() + k * length;
        m_mayHaveControl = m_rules.translator.translate(m_record, source, translated);
        translateLineEnd(m_record + translated, source + translated, ownEnd, m_rules.cleanAndTranslate);
        ++m_run.runNo;
        checkControlCodes(length);
        ++m_recordsRead;
        ++m_recordsWritten;
        if (ownEnd == 0)
            PutLineEnd(m_record + length);
    }
    m_run.recSelected = true;
    m_output.append(count * outLength);
    m_input.seek(position + static_cast<std::int64_t>(count * length));
    m_pacer.passQuietly(static_cast<int>(count));
    m_progressCountdown -= static_cast<std::int64_t>(count);
    return static_cast<std::int64_t>(count);
}

// Each record's place in the output follows from its number alone where the
// records are fixed, keep their length and are all written: several threads
// then convert blocks of them and write each into its place. Below a few
// blocks the threads would cost more than they save. The writes go one at a
// time, so the threads need only keep the next block ready for every turn:
// two where a block is translated in less time than it is written (64 bytes
// at a time), four where it takes longer; more only wait for their turn.
std::size_t DataPass::placedThreadsFor(std::int64_t count)
{
    constexpr std::int64_t FewestBytes = std::int64_t{8} << 20;
    const std::size_t MostThreads = m_rules.translator.wide() ? 2 : 4;
    m_placedThreads = 1;
    const bool placed = !m_rules.variable && !m_source && !m_input.isStream() && !m_settings.countedAsRead &&
                        !m_rules.insertion.on() && m_rules.selectAll && m_rules.keep.empty() &&
                        m_rules.outputForm.asWritten() && m_output.takesPlacedWrites();
    if (!placed || m_settings.placedThreads == 1)
        return 1;
    if (m_settings.placedThreads > 1)
        return m_settings.placedThreads;
    const std::int64_t bytes = std::min(count * static_cast<std::int64_t>(m_rules.recLen), m_input.size() - m_input.position());
    const std::size_t cores =
        m_settings.processors > 0 ? m_settings.processors : std::thread::hardware_concurrency();
    if (bytes < FewestBytes || cores < 3)
        return 1;
    return std::min<std::size_t>(MostThreads, cores - 1);
}

LoopEnd DataPass::placedRecords(std::int64_t count, std::size_t threads, std::int64_t& i)
{
    const std::size_t length = m_rules.recLen;
    const std::size_t body = length - m_rules.lineEnd;
    const platform::PlacedForm form{length, m_rules.runNumbers         ? body + RunNoLength + LineEndLength
                                            : m_rules.lineEnd > 0 ? length
                                                                  : length + LineEndLength};
    const std::int64_t start = m_input.position();
    // A last record the end of the file cuts short goes the serial way, as
    // does the message about one that is missing.
    const std::int64_t whole = std::min(count, (m_input.size() - start) / static_cast<std::int64_t>(length));
    const std::int64_t firstRunNo = m_run.runNo;
    platform::PipelineSettings settings;
    settings.workers = threads;
    if (m_settings.placedBlockBytes > 0)
        settings.blockBytes = m_settings.placedBlockBytes;
    m_lineEnd = m_rules.lineEnd;
    bool anyTaken = false;
    platform::PlacedEnd end;
    try {
        end = platform::RunPlacedRecords(
            [this](std::int64_t offset, unsigned char* out, std::size_t n) { return m_input.readAt(offset, out, n); },
            start, whole, form,
            [&](const platform::PlacedBlock& block, unsigned char* out, unsigned char* flags, std::size_t) {
                for (std::size_t k = 0; k < block.records(); ++k)
                    flags[k] = placeRecord(out + k * form.outLength, block.input.data() + k * length,
                                           firstRunNo + block.first + static_cast<std::int64_t>(k));
            },
            [this](std::span<const unsigned char> bytes, std::int64_t offset) {
                m_output.writeAt(bytes.data(), bytes.size(), offset);
            },
            [&](const platform::PlacedBlock& block, std::span<const unsigned char> flags) {
                anyTaken = true;
                return placedBlockTaken(block, flags);
            },
            settings);
    } catch (const std::system_error&) {
        // The threads could not all be started: the records go one by one,
        // from the first. What a thread wrote already is what the pass
        // writes there again.
        if (anyTaken)
            throw;
        return {};
    }
    m_placedThreads = threads;
    i = 1 + end.records;
    m_input.seek(start + end.records * static_cast<std::int64_t>(length));
    m_output.continueAt(end.records * static_cast<std::int64_t>(form.outLength));
    m_window = {};
    if (end.stopped)
        return {FileEnd::Stopped, i};
    return {};
}

bool DataPass::placeRecord(unsigned char* out, const unsigned char* source, std::int64_t runNo) const
{
    const std::size_t ownEnd = m_rules.lineEnd;
    const std::size_t body = m_rules.recLen - ownEnd;
    const bool control = m_rules.translator.translate(out, source, body);
    if (m_rules.runNumbers)
        PutRunNoAndLineEnd(out + body, runNo, m_rules.ebcdicDigits);
    else if (ownEnd > 0)
        translateLineEnd(out + body, source + body, ownEnd, m_rules.cleanAndTranslate);
    else
        PutLineEnd(out + body);
    return control;
}

// The steps of recordLoop() and record() without the reading and writing,
// which the threads have done: the same looks at the clock and the Escape
// key, the same progress steps and counters, the control codes in record order.
std::size_t DataPass::placedBlockTaken(const platform::PlacedBlock& block, std::span<const unsigned char> flags)
{
    const std::size_t records = flags.size();
    std::size_t k = 0;
    while (k < records) {
        const std::int64_t i = block.first + 1 + static_cast<std::int64_t>(k);
        m_run.recordNo = i - 1;
        const std::int64_t quiet =
            m_started ? std::min({static_cast<std::int64_t>(records - k),
                                       static_cast<std::int64_t>(m_pacer.quietRecords()), m_progressCountdown - 1})
                           : 0;
        if (quiet > 0) {
            for (const std::size_t last = k + static_cast<std::size_t>(quiet); k < last; ++k)
                placedRecordTaken(block, flags, k);
            m_pacer.passQuietly(static_cast<int>(quiet));
            m_progressCountdown -= quiet;
            continue;
        }
        m_started = true;
        if (m_pacer.recordTop())
            return k;
        if (--m_progressCountdown == 0) {
            m_progressCountdown = m_run.progressStep;
            ProgressAdvance(i, m_run);
        }
        m_run.recSelected = true;
        placedRecordTaken(block, flags, k);
        ++k;
    }
    return records;
}

void DataPass::placedRecordTaken(const platform::PlacedBlock& block, std::span<const unsigned char> flags,
                                 std::size_t k)
{
    ++m_run.runNo;
    ++m_recordsRead;
    ++m_recordsWritten;
    if (flags[k] == 0)
        return;
    // The check sees the record as read, before a running number takes the
    // place of its own line end.
    const std::size_t length = m_rules.recLen;
    const std::size_t body = length - m_rules.lineEnd;
    const unsigned char* source = block.input.data() + k * length;
    m_work.resize(length);
    m_record = m_work.data();
    m_mayHaveControl = m_rules.translator.translate(m_record, source, body);
    translateLineEnd(m_record + body, source + body, m_rules.lineEnd, m_rules.cleanAndTranslate);
    checkControlCodes(length);
}

// A fixed record is read, cleaned of zero bytes and translated in one go,
// straight from the file's buffer.
std::size_t DataPass::readFixed(std::size_t offset)
{
    const std::size_t length = m_rules.recLen;
    const std::int64_t position = m_input.position();
    const std::span<const unsigned char> window = windowAt(position, length);
    const std::span<const unsigned char> source = window.first(std::min(length, window.size()));
    if (source.empty())
        return 0;
    m_input.seek(position + static_cast<std::int64_t>(source.size()));
    unsigned char* target = m_record + offset;
    const CodeTable& table = m_rules.cleanAndTranslate;
    const ByteTranslator& translator = m_rules.translator;
    if (source.size() < length) {
        // The end of the file cuts the last record short: it is written with
        // the bytes it has and a line end of the program's, and said.
        m_shortRecord = source.size();
        m_lineEnd = 0;
    }
    const std::size_t ownEnd = m_lineEnd;
    if (ownEnd > 0) {
        // The check does not look at the line end.
        m_mayHaveControl = translator.translate(target, source.data(), length - ownEnd);
        translateLineEnd(target + length - ownEnd, source.data() + length - ownEnd, ownEnd, table);
    } else {
        m_mayHaveControl = translator.translate(target, source.data(), source.size());
    }
    for (const ByteRange& range : m_rules.keep) {
        for (std::size_t p = range.first; p < std::min(range.end, source.size()); ++p)
            target[p] = source[p];
    }
    if (!m_rules.keep.empty())
        m_mayHaveControl = true;
    return source.size();
}

std::optional<std::size_t> DataPass::readFromSource(std::size_t offset)
{
    const auto record = m_source->next();
    if (!record)
        return std::nullopt;
    if (record->size() > m_rules.recLen)
        throw platform::IoError(m_settings.inputName, "Satz länger als die gemessene Satzlänge!");
    unsigned char* target = m_record + offset;
    m_rules.translator.translate(target, record->data(), record->size());
    for (const ByteRange& range : m_rules.keep) {
        for (std::size_t p = range.first; p < std::min(range.end, record->size()); ++p)
            target[p] = (*record)[p];
    }
    m_mayHaveControl = true;
    return record->size();
}

std::size_t DataPass::readVariable(std::size_t offset)
{
    unsigned char* bytes = m_record + offset;
    const std::int64_t windowStart = m_input.position();
    const std::size_t count = m_input.read(bytes, m_rules.recLen);
    const bool keep = !m_rules.keep.empty();
    if (keep)
        m_raw.assign(bytes, bytes + count);
    cleanAsRead(bytes, count);

    const ShapeResult shaped = ShapeRecord(bytes, count, m_rules.shape, m_work, keep ? &m_placed : nullptr);
    if (shaped.longField != 0) {
        // The record stays unread: a split run skips it with the rest of its file.
        m_input.seek(windowStart);
        Event event;
        event.kind = EventKind::FieldTooLong;
        event.field = shaped.longField;
        event.record = m_run.runNo;
        m_observer.report(event);
        return 0;
    }
    m_input.seek(windowStart + static_cast<std::int64_t>(shaped.consumed));
    const std::size_t length = shaped.length;
    m_rules.shapedTranslator.translate(bytes, bytes, length - LineEndLength);
    for (const ByteRange& range : m_rules.keep) {
        for (std::size_t p = range.first; p < std::min(range.end, shaped.dataEnd); ++p) {
            if (m_placed[p] >= 0)
                bytes[m_placed[p]] = m_raw[p];
        }
    }
    return length;
}

// The text goes in already translated; a prefix has its room before the record.
std::size_t DataPass::insert(std::size_t length)
{
    const Insertion& insertion = m_rules.insertion;
    if (!insertion.on())
        return length;
    if (m_lineEnd == 1 && insertion.mode == InsertMode::Suffix) {
        // A record that is its own line end (one byte): the text goes before it.
        const unsigned char end = m_record[length - 1];
        const std::size_t inserted = Insert(m_record, length - 1, false, insertion);
        m_record[inserted] = end;
        return inserted + 1;
    }
    return Insert(m_record, length, m_lineEnd > 0, insertion);
}

void DataPass::write(std::size_t length, std::int64_t runNo)
{
    std::size_t lineEnd = m_lineEnd;
    if (m_rules.runNumbers) {
        // The record without its own line end, then the number and CR LF.
        length -= m_lineEnd;
        length += PutRunNoAndLineEnd(m_record + length, runNo, m_rules.ebcdicDigits);
        lineEnd = LineEndLength;
    } else if (m_lineEnd == 0) {
        length += PutLineEnd(m_record + length);
        lineEnd = LineEndLength;
    }
    if (!m_rules.outputForm.asWritten())
        length = m_recoder.recode(m_record, length, lineEnd);
    m_output.append(length);
    ++m_recordsWritten;
}

void DataPass::checkControlCodes(std::size_t length)
{
    // The translation has looked at every byte of a fixed record already.
    if (!m_rules.variable && !m_rules.insertion.on() && !m_mayHaveControl)
        return;
    const auto recordLength = static_cast<std::int32_t>(length);
    const auto ownEnd = static_cast<std::int32_t>(m_lineEnd);
    const std::int32_t last = recordLength - 1 - ownEnd;
    const std::span<const unsigned char> bytes(m_record, length);
    if (CheckControlCodes(bytes, last, recordLength, ownEnd > 0 ? last : recordLength, m_run.runNo,
                          m_settings.hexLogOn, m_run, m_observer))
        m_progress.ctrlLine = m_run.ctrlText;
}

} // namespace

PassResult RunDataPass(const ConversionSettings& settings, RecordSource& source, OutputTarget& target,
                       PassObserver& observer)
{
    DataPass pass(settings, source, target, observer);
    return pass.run();
}
