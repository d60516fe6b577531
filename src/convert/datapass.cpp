#include "convert/datapass.h"

#include <algorithm>
#include <cstring>

#include "convert/bytetranslate.h"
#include "convert/controlcodes.h"
#include "convert/convertrun.h"
#include "platform/errors.h"
#include "convert/outputfile.h"
#include "convert/selection.h"
#include "convert/shaping.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr std::size_t InsTextCapacity = 256;
constexpr std::size_t RunNoLength = 7;

enum class FileEnd {
    Done,         // the end steps follow: the next split file or the end of the pass
    CheckFailed,  // a check before the loop failed; the reset has run
    Aborted,      // nothing more can be written; the message has been shown
};

bool isNoDelimiter(const Text<1>& delimiter)
{
    return delimiter.empty() || delimiter == " ";
}

// Everything about the records that stays the same for the whole pass.
struct PassSettings {
    std::size_t recLen = 0;
    bool variable = false;
    bool fixedLineEnd = false;  // fixed records end in their own CR LF
    unsigned char blank = ' ';
    bool crToBlank = false;
    ShapeSettings shape;
    bool insert = false;
    bool prefix = false;
    std::string insText;  // already translated, like the record it goes into
    // The blank for a zero byte and the translation by TransName in one look-up.
    CodeTable cleanAndTranslate{};
    ByteTranslator translator;
    bool runNumbers = false;
    bool ebcdicDigits = false;
    bool selectAll = false;  // neither part nor cross-section: every record is written
    // Fixed records that need nothing but the table (and CR LF): many at a time.
    bool plain = false;
};

const CodeTable* tableOf(const AppState& s)
{
    if (s.TransName == Translation::EbcToAsc) return &s.EbcToAscTable;
    if (s.TransName == Translation::EbcToAns) return &s.EbcToAnsTable;
    if (s.TransName == Translation::AscToEbc) return &s.AscToEbcTable;
    if (s.TransName == Translation::AnsToEbc) return &s.AnsToEbcTable;
    if (s.TransName == Translation::Customer) return &s.CustomerTable;
    return nullptr;
}

PassSettings passSettings(std::int32_t widthCount, const DataPassInput& input)
{
    const AppState& s = appState();
    PassSettings p;
    p.recLen = bufferedRecordLength(s);
    p.variable = s.RecForm == RecordForm::Variable;
    p.fixedLineEnd = s.RecEnd == RecordEnd::Yes && p.recLen >= 2;
    p.blank = s.RecType == CharacterSet::Ebcdic ? 0x40 : 0x20;
    p.crToBlank = p.variable && s.FieldDelimOn == 2;
    p.shape = CurrentShapeSettings(widthCount);
    p.insert = s.InsOn == 1 && (s.InsMode == InsertMode::Prefix || s.InsMode == InsertMode::Suffix);
    p.prefix = s.InsMode == InsertMode::Prefix;
    p.insText.assign(s.InsText.data(), ::strnlen(s.InsText.data(), InsTextCapacity));
    const CodeTable* table = tableOf(s);
    if (s.TransName == Translation::AnsToAsc)
        table = &platform::ansiToOemMap();
    else if (s.TransName == Translation::AscToAns)
        table = &platform::oemToAnsiMap();
    for (int b = 0; b < 256; ++b) {
        const unsigned char cleaned = b == 0 ? p.blank : static_cast<unsigned char>(b);
        p.cleanAndTranslate[static_cast<std::size_t>(b)] = table ? (*table)[cleaned] : cleaned;
    }
    p.translator = ByteTranslator(p.cleanAndTranslate);
    // Translating byte by byte, the text may as well be translated once, before
    // it goes into each record: the record is then translated as a whole.
    for (char& c : p.insText)
        c = static_cast<char>(p.cleanAndTranslate[static_cast<unsigned char>(c)]);
    p.runNumbers = s.RunNoOn == 1;
    p.selectAll = s.PartOn == 0 && s.AvOn == 0;
    const bool toEbcdic = s.TransName == Translation::AscToEbc || s.TransName == Translation::AnsToEbc || s.RecType == CharacterSet::Ebcdic;
    p.plain = !p.variable && !p.insert && !p.runNumbers && p.selectAll && !input.records && input.keep.empty();
    p.ebcdicDigits = toEbcdic && s.TransName != Translation::EbcToAsc && s.TransName != Translation::EbcToAns;
    return p;
}

bool mayOverwrite(const std::string& name)
{
    if (!platform::fileExists(name))
        return true;
    ui().beep(platform::beep::Default4);
    return ui().messageDialog("Datei existent! Überschreiben?", platform::MsgDlgType::Warning,
                              platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

void reportOutputError(const platform::IoError& error)
{
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox("Schreiben von `" + error.fileName() + "´ gescheitert: " + error.cause() +
                        "! Konvertierung abgebrochen.",
                    "ERROR", platform::MsgIcon::Stop);
}

// One pass over the records of the open data file into output files.
class DataPass {
public:
    DataPass(RunDisplay& display, std::int32_t widthCount, const DataPassInput& input)
        : m_state(appState()), m_display(display), m_settings(passSettings(widthCount, input)), m_pacer(display),
          m_source(input.records), m_keep(input.keep)
    {
        // Room for the longest record after shaping, insertion, number and line end.
        m_recordCapacity = m_settings.recLen + ShapeMargin + InsTextCapacity + RunNoLength + 4;
    }

    void run();

private:
    FileEnd outputFile();
    FileEnd recordLoop(std::int32_t count);
    // Moves the input past count records without converting them.
    void skipRecords(std::int32_t count);
    // Plain records, up to limit, straight from the file's buffer into the
    // output's; how many, 0 when the next one takes the full way.
    std::int32_t plainRecords(std::int32_t limit);
    // The file's bytes from position on, at least length of them where the
    // file has them.
    std::span<const unsigned char> windowAt(std::int64_t position, std::size_t length);
    // One record; false when the output file ends with it.
    bool record(std::int32_t i);
    // The next record, translated, at the record buffer's start (after a
    // prefix's room); its length, or 0 when the output file ends.
    [[nodiscard]] std::size_t readFixed(std::size_t offset);
    [[nodiscard]] std::size_t readVariable(std::size_t offset);
    [[nodiscard]] std::optional<std::size_t> readFromSource(std::size_t offset);
    // Puts the kept bytes of source back over their translation at target.
    void keepBytes(unsigned char* target, const unsigned char* source, std::size_t length);
    [[nodiscard]] std::size_t insert(std::size_t length, bool lineEnd);
    void write(std::size_t length, bool lineEnd, std::int32_t runNo);
    void checkControlCodes(std::size_t length, bool lineEnd);

    AppState& m_state;
    RunDisplay& m_display;
    PassSettings m_settings;
    RunPacer m_pacer;
    RecordSource* m_source = nullptr;
    std::vector<KeepRange> m_keep;
    OutputFile m_output;
    // Each record is built where it goes, at the end of the output's buffer;
    // a record that is not written is simply not counted there.
    unsigned char* m_record = nullptr;
    std::size_t m_recordCapacity = 0;
    // The file's bytes from m_windowStart on, as its buffer holds them.
    std::span<const unsigned char> m_window;
    std::int64_t m_windowStart = 0;
    std::vector<unsigned char> m_work;
    std::string m_savedOutName;
    bool m_timerStopped = false;
    // False when the fixed record just read holds no byte below 0x20.
    bool m_mayHaveControl = true;
    std::int32_t m_progressCountdown = 0;  // records until the next progress step
};

void DataPass::run()
{
    AppState& s = m_state;
    m_savedOutName = s.OutFileName.str();
    ResetCodeCounts();
    for (;;) {
        const FileEnd end = outputFile();
        s.RunNoStart = 1;
        s.RecSelected = 0;
        if (end == FileEnd::Aborted) {
            m_display.pressStop();
            return;
        }
        if (s.SplitCount != 0 && s.SplitFiles > 1 && s.LastSplit == 0)
            continue;
        ui().beep(platform::beep::Exclamation);
        ui().messageDialog("DATDATEI FERTIG!", platform::MsgDlgType::Information, platform::MsgButtons::Ok);
        m_display.pressStop();
        ui().beep(platform::beep::CriticalStop);
        return;
    }
}

FileEnd DataPass::outputFile()
{
    AppState& s = m_state;
    const bool splitName = s.SplitCount != 0 && s.SplitFiles > 1;
    if (splitName) {
        s.RecCount = s.SplitCount;
        s.OutFileName = SplitFileName(m_savedOutName, s.SplitNo);
        StartProgress(s.RecCount);
        m_display.setPenColor(s.SplitNo % 2 == 0 ? PenColor::Red : PenColor::Blue);
        m_display.setOutputName(s.OutFileName.str());
        if (s.SplitNo == s.SplitFiles) {
            s.LastSplit = 1;
            s.RecCount = s.SplitLastCount;
        }
        ++s.SplitNo;
    }
    StartProgress(s.RecCount);
    const std::string name = s.OutFileName.str();
    if (SameFile(name, s.DataFile.name())) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Ausgabedatei = Eingabedatei `" + name + "´! Nichts geschrieben.", "ERROR",
                        platform::MsgIcon::Stop);
        return FileEnd::Aborted;
    }
    // A split run asks for every split file; so does a run whose split count
    // gave one file, which would otherwise replace a file without asking.
    if (!mayOverwrite(name)) {
        // The next split file takes the records after this one's, not these.
        if (splitName)
            skipRecords(s.RecCount);
        return FileEnd::Done;
    }
    try {
        m_output.create(name);
        m_window = {};
        m_display.setOutputName(name);
        m_display.setCtrlText("0");
        if (!CheckBeforeLoop(s.RecCount, PassKind::Data, m_display)) {
            m_output.discard();
            return FileEnd::CheckFailed;
        }
        if (s.PartOn == 1)
            s.RecCount = s.PartStop;
        m_progressCountdown = s.ProgressStep;
        const FileEnd end = recordLoop(s.RecCount);
        m_output.commit();
        return end;
    } catch (const OutputError& error) {
        m_output.discard();
        reportOutputError(error);
        return FileEnd::Aborted;
    }
}

FileEnd DataPass::recordLoop(std::int32_t count)
{
    for (std::int32_t i = 1; i <= count;) {
        if (m_settings.plain && m_timerStopped) {
            const std::int32_t done =
                plainRecords(std::min({count - i + 1, m_pacer.quietRecords(), m_progressCountdown - 1}));
            i += done;
            if (done > 0)
                continue;
        }
        if (!record(i))
            break;
        ++i;
    }
    m_pacer.finish();
    AppendDateLine(m_display);
    return FileEnd::Done;
}

void DataPass::skipRecords(std::int32_t count)
{
    AppState& s = m_state;
    if (m_source) {
        for (std::int32_t k = 0; k < count && m_source->next(); ++k) {
        }
        return;
    }
    if (!m_settings.variable) {
        const std::int64_t end = s.DataFile.position() + std::int64_t{count} * static_cast<std::int64_t>(m_settings.recLen);
        s.FilePos = std::min(end, s.FileSize);
        s.DataFile.seek(s.FilePos);
        return;
    }
    std::vector<unsigned char> window(m_settings.recLen);
    const unsigned char delimiter = m_settings.shape.recDelim;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int64_t start = s.DataFile.position();
        const std::size_t read = s.DataFile.read(window.data(), window.size());
        if (read == 0)
            break;
        const auto* found = static_cast<const unsigned char*>(std::memchr(window.data(), delimiter, read));
        s.FilePos = start + static_cast<std::int64_t>(found ? found - window.data() + 1 : read);
        s.DataFile.seek(s.FilePos);
    }
}

bool DataPass::record(std::int32_t i)
{
    if (!m_timerStopped) {
        m_display.stopTimer();
        m_timerStopped = true;
    }
    if (m_pacer.recordTop())
        return false;
    // Every ProgressStep-th record: i counts from 1 and the step stays for the file.
    if (--m_progressCountdown == 0) {
        m_progressCountdown = m_state.ProgressStep;
        ProgressAdvance(i, m_display);
    }
    if (m_settings.selectAll)
        m_state.RecSelected = 1;
    else if (!SelectRecord(i, PassKind::Data))
        return false;

    m_record = m_output.reserve(m_recordCapacity);
    const std::size_t offset = m_settings.insert && m_settings.prefix ? m_settings.insText.size() : 0;
    std::size_t read = 0;
    if (m_source) {
        // A record from a source may be empty: only its absence ends the file.
        const auto got = readFromSource(offset);
        if (!got)
            return false;
        read = *got;
    } else {
        read = m_settings.variable ? readVariable(offset) : readFixed(offset);
        if (read == 0)
            return false;
    }
    // A shaped record always ends in CR LF.
    const bool lineEnd = !m_source && (m_settings.variable || m_settings.fixedLineEnd);
    const std::size_t length = insert(read, lineEnd);
    const std::int32_t runNo = m_state.RunNoStart;
    ++m_state.RunNoStart;  // the record counter step
    checkControlCodes(length, lineEnd);
    if (m_state.RecSelected == 1)
        write(length, lineEnd, runNo);
    return true;
}

// The line end of a record is the program's CR LF, not data: it keeps its bytes.
void translateLineEnd(unsigned char* end, const unsigned char* source, const CodeTable& table)
{
    for (int k = 0; k < 2; ++k)
        end[k] = source[k] == CR || source[k] == LF ? source[k] : table[source[k]];
}

std::span<const unsigned char> DataPass::windowAt(std::int64_t position, std::size_t length)
{
    const std::int64_t windowEnd = m_windowStart + static_cast<std::int64_t>(m_window.size());
    if (position < m_windowStart || position + static_cast<std::int64_t>(length) > windowEnd) {
        m_window = m_state.DataFile.peek(std::size_t{1} << 20);
        m_windowStart = position;
    }
    return m_window.subspan(static_cast<std::size_t>(position - m_windowStart));
}

// What record() does for each of them, without the calls in between: they are
// all selected, the clock and the progress bar have nothing to do before the
// last of them, and each ends in its own line end or the CR LF that write()
// would add.
std::int32_t DataPass::plainRecords(std::int32_t limit)
{
    constexpr std::size_t MaxBytes = std::size_t{256} << 10;
    AppState& s = m_state;
    const std::size_t length = m_settings.recLen;
    const bool ownLineEnd = m_settings.fixedLineEnd;
    const std::size_t outLength = ownLineEnd ? length : length + 2;
    if (limit <= 0)
        return 0;
    const std::int64_t position = s.DataFile.position();
    const std::span<const unsigned char> window = windowAt(position, length);
    const std::size_t count =
        std::min({static_cast<std::size_t>(limit), window.size() / length, MaxBytes / outLength});
    if (count == 0)
        return 0;
    unsigned char* out = m_output.reserve(count * outLength);
    const std::size_t translated = ownLineEnd ? length - 2 : length;
    for (std::size_t k = 0; k < count; ++k) {
        m_record = out + k * outLength;
        const unsigned char* source = window.data() + k * length;
        m_mayHaveControl = m_settings.translator.translate(m_record, source, translated);
        if (ownLineEnd)
            translateLineEnd(m_record + translated, source + translated, m_settings.cleanAndTranslate);
        ++s.RunNoStart;
        checkControlCodes(length, ownLineEnd);
        if (!ownLineEnd) {
            m_record[length] = CR;
            m_record[length + 1] = LF;
        }
    }
    s.RecSelected = 1;
    m_output.append(count * outLength);
    s.FilePos = position + static_cast<std::int64_t>(count * length);
    s.DataFile.seek(s.FilePos);
    m_pacer.passQuietly(static_cast<int>(count));
    m_progressCountdown -= static_cast<std::int32_t>(count);
    return static_cast<std::int32_t>(count);
}

// A fixed record is read, cleaned of zero bytes and translated in one go,
// straight from the file's buffer.
std::size_t DataPass::readFixed(std::size_t offset)
{
    AppState& s = m_state;
    const std::size_t length = m_settings.recLen;
    const std::int64_t position = s.DataFile.position();
    const std::span<const unsigned char> window = windowAt(position, length);
    const std::span<const unsigned char> source = window.first(std::min(length, window.size()));
    s.FilePos = position + static_cast<std::int64_t>(source.size());
    s.DataFile.seek(s.FilePos);
    unsigned char* target = m_record + offset;
    const CodeTable& table = m_settings.cleanAndTranslate;
    // A record cut short by the end of the file is filled up with blanks.
    std::fill(target + source.size(), target + length, table[0]);
    const ByteTranslator& translator = m_settings.translator;
    if (m_settings.fixedLineEnd && source.size() == length) {
        // The check does not look at the line end.
        m_mayHaveControl = translator.translate(target, source.data(), length - 2);
        translateLineEnd(target + length - 2, source.data() + length - 2, table);
    } else {
        m_mayHaveControl = translator.translate(target, source.data(), source.size()) ||
                           (source.size() < length && table[0] < 0x20);
    }
    const std::size_t data = m_settings.fixedLineEnd && source.size() == length ? length - 2 : source.size();
    keepBytes(target, source.data(), data);
    return length;
}

std::optional<std::size_t> DataPass::readFromSource(std::size_t offset)
{
    const auto record = m_source->next();
    if (!record)
        return std::nullopt;
    if (record->size() > m_settings.recLen)
        throw platform::IoError(m_state.DataFile.name(), "Satzlänge > 2010 gefunden!");
    unsigned char* target = m_record + offset;
    m_settings.translator.translate(target, record->data(), record->size());
    keepBytes(target, record->data(), record->size());
    m_mayHaveControl = true;
    return record->size();
}

void DataPass::keepBytes(unsigned char* target, const unsigned char* source, std::size_t length)
{
    for (const KeepRange& range : m_keep) {
        if (range.first >= length)
            continue;
        const std::size_t end = std::min(range.last + 1, length);
        std::memcpy(target + range.first, source + range.first, end - range.first);
    }
    if (!m_keep.empty())
        m_mayHaveControl = true;
}

std::size_t DataPass::readVariable(std::size_t offset)
{
    AppState& s = m_state;
    unsigned char* bytes = m_record + offset;
    const std::int64_t windowStart = s.DataFile.position();
    const std::size_t count = s.DataFile.read(bytes, m_settings.recLen);
    const unsigned char blank = m_settings.blank;
    if (m_settings.crToBlank) {
        for (std::size_t p = 0; p < count; ++p)
            bytes[p] = bytes[p] == CR ? blank : bytes[p];
    }
    for (std::size_t p = 0; p < count; ++p)
        bytes[p] = bytes[p] == 0 ? blank : bytes[p];

    const ShapeResult shaped = ShapeRecord(bytes, count, m_settings.shape, m_work);
    if (s.RecEnd != RecordEnd::Yes)
        s.RecEnd = RecordEnd::Yes;
    if (shaped.longField != 0) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Feld " + std::to_string(shaped.longField) + " länger als spezifiziert!", "ERROR",
                        platform::MsgIcon::Stop);
        return 0;
    }
    s.FilePos = windowStart + static_cast<std::int64_t>(shaped.consumed);
    s.DataFile.seek(s.FilePos);
    const std::size_t length = shaped.length;
    const CodeTable& table = m_settings.cleanAndTranslate;
    m_settings.translator.translate(bytes, bytes, length - 2);
    translateLineEnd(bytes + length - 2, bytes + length - 2, table);
    return length;
}

// The text goes in already translated; a prefix has its room before the record.
std::size_t DataPass::insert(std::size_t length, bool lineEnd)
{
    if (!m_settings.insert)
        return length;
    const std::string& text = m_settings.insText;
    m_state.InsLen = static_cast<std::int16_t>(text.size());
    unsigned char* bytes = m_record;
    if (m_settings.prefix) {
        std::memcpy(bytes, text.data(), text.size());
    } else if (lineEnd) {
        const unsigned char cr = bytes[length - 2];
        const unsigned char lf = bytes[length - 1];
        std::memcpy(bytes + length - 2, text.data(), text.size());
        bytes[length - 2 + text.size()] = cr;
        bytes[length - 1 + text.size()] = lf;
    } else {
        std::memcpy(bytes + length, text.data(), text.size());
    }
    return length + text.size();
}

void DataPass::write(std::size_t length, bool lineEnd, std::int32_t runNo)
{
    unsigned char* bytes = m_record;
    if (m_settings.runNumbers) {
        // The record without its own line end, then the number and CR LF.
        if (lineEnd)
            length -= 2;
        const std::string number = RunNoText(runNo, m_settings.ebcdicDigits);
        std::memcpy(bytes + length, number.data(), number.size());
        length += number.size();
        lineEnd = false;
    }
    if (!lineEnd) {
        bytes[length++] = CR;
        bytes[length++] = LF;
    }
    m_output.append(length);
}

void DataPass::checkControlCodes(std::size_t length, bool lineEnd)
{
    // The translation has looked at every byte of a fixed record already.
    if (!m_settings.variable && !m_settings.insert && !m_mayHaveControl)
        return;
    const auto recordLength = static_cast<std::int32_t>(length);
    const std::span<const unsigned char> bytes(m_record, length);
    const std::int32_t counter = m_state.RunNoStart;
    if (lineEnd)
        CheckControlCodes(bytes, recordLength - 3, recordLength, recordLength - 3, counter, m_display);
    else
        CheckControlCodes(bytes, recordLength - 1, recordLength, recordLength, counter, m_display);
}

} // namespace

void RunDataPass(RunDisplay& display, const std::vector<std::string>* widthLines, const DataPassInput& input)
{
    AppState& s = appState();
    std::int32_t widthCount = 0;
    if (s.RecForm == RecordForm::Variable && !isNoDelimiter(s.FieldDelim) && widthLines)
        widthCount = LoadFieldWidths(*widthLines);
    DataPass pass(display, widthCount, input);
    pass.run();
}
