#include "convert/datapass.h"

#include <algorithm>
#include <cstring>

#include "convert/controlcodes.h"
#include "convert/convertrun.h"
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

enum class Translation { None, AnsiToOem, OemToAnsi, Table };

bool isNoDelimiter(const Text<1>& delimiter)
{
    return delimiter.empty() || delimiter == " ";
}

// Everything about the records that stays the same for the whole pass.
struct PassSettings {
    std::size_t recLen = 0;
    bool variable = false;
    unsigned char blank = ' ';
    bool crToBlank = false;
    ShapeSettings shape;
    bool insert = false;
    bool prefix = false;
    std::string insText;
    Translation translation = Translation::None;
    const CodeTable* table = nullptr;
    bool runNumbers = false;
    bool ebcdicDigits = false;
};

const CodeTable* tableOf(const AppState& s)
{
    if (s.TransName == "EBCTOASC") return &s.EbcToAscTable;
    if (s.TransName == "EBCTOANS") return &s.EbcToAnsTable;
    if (s.TransName == "ASCTOEBC") return &s.AscToEbcTable;
    if (s.TransName == "ANSTOEBC") return &s.AnsToEbcTable;
    if (s.TransName == "CUSTOMER") return &s.CustomerTable;
    return nullptr;
}

PassSettings passSettings(std::int32_t widthCount)
{
    const AppState& s = appState();
    PassSettings p;
    p.recLen = bufferedRecordLength(s);
    p.variable = s.RecForm == "VARIABLE";
    p.blank = s.RecType == "EBCDIC" ? 0x40 : 0x20;
    p.crToBlank = p.variable && s.FieldDelimOn == 2;
    p.shape = CurrentShapeSettings(widthCount);
    p.insert = s.InsOn == 1 && (s.InsMode == "PREFIX" || s.InsMode == "SUFFIX");
    p.prefix = s.InsMode == "PREFIX";
    p.insText.assign(s.InsText.data(), ::strnlen(s.InsText.data(), InsTextCapacity));
    if (s.TransName == "ANSTOASC") {
        p.translation = Translation::AnsiToOem;
    } else if (s.TransName == "ASCTOANS") {
        p.translation = Translation::OemToAnsi;
    } else if ((p.table = tableOf(s)) != nullptr) {
        p.translation = Translation::Table;
    }
    p.runNumbers = s.RunNoOn == 1;
    const bool toEbcdic = s.TransName == "ASCTOEBC" || s.TransName == "ANSTOEBC" || s.RecType == "EBCDIC";
    p.ebcdicDigits = toEbcdic && s.TransName != "EBCTOASC" && s.TransName != "EBCTOANS";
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
    DataPass(RunDisplay& display, std::int32_t widthCount)
        : m_display(display), m_settings(passSettings(widthCount)), m_pacer(display)
    {
        // Room for the longest record after shaping, insertion, number and line end.
        m_record.assign(m_settings.recLen + ShapeMargin + InsTextCapacity + RunNoLength + 4, 0);
    }

    void run();

private:
    FileEnd outputFile();
    FileEnd recordLoop(std::int32_t count);
    // One record; false when the output file ends with it.
    bool record(std::int32_t i);
    std::size_t read();
    [[nodiscard]] std::size_t insert(std::size_t length, bool lineEnd);
    void translate(std::size_t length);
    void write(std::size_t length, bool lineEnd);
    void checkControlCodes(std::size_t length, bool lineEnd);

    RunDisplay& m_display;
    PassSettings m_settings;
    RunPacer m_pacer;
    OutputFile m_output;
    std::vector<unsigned char> m_record;
    std::vector<unsigned char> m_work;
    std::string m_savedOutName;
    bool m_timerStopped = false;
};

void DataPass::run()
{
    AppState& s = appState();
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
    AppState& s = appState();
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
    if (!mayOverwrite(name))
        return FileEnd::Done;
    try {
        m_output.create(name);
        std::fill(m_record.begin(), m_record.end(), 0);
        m_display.setOutputName(name);
        m_display.setCtrlText("0");
        if (!CheckBeforeLoop(s.RecCount, PassKind::Data, m_display)) {
            m_output.discard();
            return FileEnd::CheckFailed;
        }
        if (s.PartOn == 1)
            s.RecCount = s.PartStop;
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
    for (std::int32_t i = 1; i <= count; ++i) {
        if (!record(i))
            break;
    }
    m_pacer.finish();
    AppendDateLine(m_display);
    return FileEnd::Done;
}

bool DataPass::record(std::int32_t i)
{
    AppState& s = appState();
    if (!m_timerStopped) {
        m_display.stopTimer();
        m_timerStopped = true;
    }
    if (m_pacer.recordTop())
        return false;
    ProgressAdvance(i, m_display);
    if (!SelectRecord(i, PassKind::Data))
        return false;

    const std::size_t readCount = read();
    std::size_t length = m_settings.recLen;
    if (m_settings.variable) {
        const std::int64_t windowStart = s.FilePos - static_cast<std::int64_t>(readCount);
        const ShapeResult shaped = ShapeRecord(m_record.data(), readCount, m_settings.shape, m_work);
        s.RecEnd = "YES";
        if (shaped.longField != 0) {
            ui().beep(platform::beep::CriticalStop);
            ui().messageBox("Feld " + std::to_string(shaped.longField) + " länger als spezifiziert!", "ERROR",
                            platform::MsgIcon::Stop);
            return false;
        }
        s.FilePos = windowStart + static_cast<std::int64_t>(shaped.consumed);
        s.DataFile.seek(s.FilePos);
        length = shaped.length;
    }
    const bool lineEnd = s.RecEnd == "YES" && length >= 2;
    length = insert(length, lineEnd);
    translate(length);
    if (s.RecSelected == 1)
        write(length, lineEnd);
    CounterStep();
    checkControlCodes(length, lineEnd);
    return true;
}

std::size_t DataPass::read()
{
    AppState& s = appState();
    unsigned char* bytes = m_record.data();
    const std::size_t count = s.DataFile.read(bytes, m_settings.recLen);
    // A fixed record is RecLen bytes, whatever the read brought; a variable
    // one ends within the bytes read.
    const std::size_t cleaned = m_settings.variable ? count : m_settings.recLen;
    const unsigned char blank = m_settings.blank;
    if (m_settings.crToBlank) {
        for (std::size_t p = 0; p < cleaned; ++p)
            bytes[p] = bytes[p] == CR ? blank : bytes[p];
    }
    for (std::size_t p = 0; p < cleaned; ++p)
        bytes[p] = bytes[p] == 0 ? blank : bytes[p];
    s.FilePos = s.DataFile.position();
    return count;
}

std::size_t DataPass::insert(std::size_t length, bool lineEnd)
{
    if (!m_settings.insert)
        return length;
    const std::string& text = m_settings.insText;
    appState().InsLen = static_cast<std::int16_t>(text.size());
    unsigned char* bytes = m_record.data();
    if (m_settings.prefix) {
        std::memmove(bytes + text.size(), bytes, length);
        std::memcpy(bytes, text.data(), text.size());
    } else if (lineEnd) {
        std::memcpy(bytes + length - 2, text.data(), text.size());
        bytes[length - 2 + text.size()] = CR;
        bytes[length - 1 + text.size()] = LF;
    } else {
        std::memcpy(bytes + length, text.data(), text.size());
    }
    return length + text.size();
}

// The whole record as it stands after the insertion: the inserted text is in
// the file's character set and goes through the same translation.
void DataPass::translate(std::size_t length)
{
    unsigned char* bytes = m_record.data();
    switch (m_settings.translation) {
    case Translation::None:
        break;
    case Translation::AnsiToOem:
        platform::ansiToOem(bytes, length);
        break;
    case Translation::OemToAnsi:
        platform::oemToAnsi(bytes, length);
        break;
    case Translation::Table: {
        const CodeTable& table = *m_settings.table;
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = table[bytes[i]];
        break;
    }
    }
}

void DataPass::write(std::size_t length, bool lineEnd)
{
    unsigned char* bytes = m_record.data();
    if (m_settings.runNumbers) {
        // The record without its own line end, then the number and CR LF.
        m_output.write(bytes, lineEnd ? length - 2 : length);
        const std::string number =
            RunNoText(appState().RunNoStart, m_settings.ebcdicDigits) + "\r\n";
        m_output.write(number.data(), number.size());
        return;
    }
    if (lineEnd) {
        m_output.write(bytes, length);
        return;
    }
    // The line end goes behind the record's bytes, so that one write takes both.
    bytes[length] = CR;
    bytes[length + 1] = LF;
    m_output.write(bytes, length + 2);
}

void DataPass::checkControlCodes(std::size_t length, bool lineEnd)
{
    const auto recordLength = static_cast<std::int32_t>(length);
    const std::span<const unsigned char> bytes(m_record.data(), length);
    const std::int32_t counter = appState().RunNoStart;
    if (lineEnd)
        CheckControlCodes(bytes, recordLength - 3, recordLength, recordLength - 3, counter, m_display);
    else
        CheckControlCodes(bytes, recordLength - 1, recordLength, recordLength, counter, m_display);
}

} // namespace

void RunDataPass(RunDisplay& display, const std::vector<std::string>* widthLines)
{
    AppState& s = appState();
    std::int32_t widthCount = 0;
    if (s.RecForm == "VARIABLE" && !isNoDelimiter(s.FieldDelim) && widthLines)
        widthCount = LoadFieldWidths(*widthLines);
    DataPass pass(display, widthCount);
    pass.run();
}
