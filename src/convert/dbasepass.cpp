#include "convert/dbasepass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "convert/controlcodes.h"
#include "convert/outputfile.h"
#include "convert/selection.h"
#include "dbase/dbasereader.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t InsTextCapacity = 256;
constexpr std::size_t RunNoLength = 7;
constexpr std::size_t LineEndLength = 2;

enum class DbfTranslation { None, AnsiToOem, OemToAnsi, Table, Ebcdic };

enum class LoopEnd {
    Complete,      // all records: the reports of deleted records follow
    CrossSection,  // the cross-section is complete
    Stopped,       // a stop request answered Yes
    Failed,        // a record could not be read; its message has been shown
};

// Only an output with every record it was to hold replaces an older file.
bool keepsOutput(LoopEnd end)
{
    return end == LoopEnd::Complete || end == LoopEnd::CrossSection;
}

DbfTranslation translationOf(const AppState& s, const CodeTable*& table)
{
    table = nullptr;
    if (s.TransName == Translation::AscToAns)
        return DbfTranslation::OemToAnsi;
    if (s.TransName == Translation::AnsToAsc)
        return DbfTranslation::AnsiToOem;
    if (s.TransName == Translation::EbcToAns || s.TransName == Translation::EbcToAsc)
        return DbfTranslation::Ebcdic;
    if (s.TransName == Translation::Customer)
        table = &s.CustomerTable;
    else if (s.TransName == Translation::AscToEbc)
        table = &s.AscToEbcTable;
    else if (s.TransName == Translation::AnsToEbc)
        table = &s.AnsToEbcTable;
    return table ? DbfTranslation::Table : DbfTranslation::None;
}

void checkBox(const std::string& text, int beepKind)
{
    ui().beep(beepKind);
    ui().messageBox(text, "CHECK", platform::MsgIcon::Exclamation);
}

// The options that do not apply to a table are switched off.
void refuseDataFileOptions()
{
    AppState& s = appState();
    if (s.SplitCount != 0) {
        ui().beep(platform::beep::Default1);
        s.SplitCount = 0;
        ui().messageBox("Split für nur für DATDateien!", "CHECK", platform::MsgIcon::Exclamation);
    }
    if (s.MakeFix != 0 || s.RecForm == RecordForm::Variable) {
        checkBox("DBase-Dateien sind fix!", platform::beep::Default1);
        s.MakeFix = 0;
        s.RecForm = RecordForm::Fix;
    }
}

bool mayOverwrite(const std::string& name)
{
    if (!platform::fileExists(name))
        return true;
    ui().beep(platform::beep::Default4);
    return ui().messageDialog("Datei existent! Überschreiben?", platform::MsgDlgType::Warning,
                              platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

class DbasePass {
public:
    explicit DbasePass(RunDisplay& display) : m_display(display), m_pacer(display)
    {
        // The data part, an inserted text, the running number and the line end.
        m_line.assign(RecBufSize + InsTextCapacity + RunNoLength + LineEndLength, 0);
    }

    void run();

private:
    LoopEnd recordLoop(std::int32_t first, std::int32_t last);
    LoopEnd record(std::int32_t i);
    void readFailed(std::int32_t i, int code) const;
    [[nodiscard]] std::size_t insert(std::size_t length);
    void translate(std::size_t length);
    void write(std::size_t length);
    void reportDeleted() const;
    void endSteps(bool success);

    RunDisplay& m_display;
    RunPacer m_pacer;
    OutputFile m_output;
    DbaseRecord m_record;
    std::vector<unsigned char> m_line;
    std::string m_insText;
    bool m_insert = false;
    bool m_prefix = false;
    std::int32_t m_delKept = 0;
    std::int32_t m_delSkipped = 0;
};

void DbasePass::run()
{
    AppState& s = appState();
    s.RecSelected = 0;
    s.AvStep = 0;
    s.AvTaken = 0;
    s.RunNoStart = 1;
    const std::int32_t count = s.DbfTable.RecordCount;
    StartProgress(count);
    ResetCodeCounts();
    refuseDataFileOptions();
    m_display.setCtrlText("    0");
    m_insert = s.InsOn == 1 && (s.InsMode == InsertMode::Prefix || s.InsMode == InsertMode::Suffix);
    m_prefix = s.InsMode == InsertMode::Prefix;
    m_insText.assign(s.InsText.data(), ::strnlen(s.InsText.data(), InsTextCapacity));

    const std::string name = s.OutFileName.str();
    if (SameFile(name, s.DbfTable.Name.str())) {
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Ausgabedatei = Eingabedatei `" + name + "´! Nichts geschrieben.", "ERROR",
                        platform::MsgIcon::Stop);
        endSteps(false);
        return;
    }
    // Nothing written is nothing finished: the run says so only for an output.
    if (!mayOverwrite(name)) {
        endSteps(false);
        return;
    }
    m_output.create(name);
    if (!CheckBeforeLoop(count, PassKind::Dbase, m_display)) {
        m_output.discard();
        endSteps(false);
        return;
    }
    // A part from record 0 starts with the first record: there is no record 0.
    const bool part = s.PartOn == 1;
    const LoopEnd end = recordLoop(part ? std::max(s.PartStart, 1) : 1, part ? s.PartStop : count);
    if (keepsOutput(end))
        m_output.commit();
    else
        m_output.discard();
    if (end == LoopEnd::Complete) {
        AppendDateLine(m_display);
        reportDeleted();
    }
    endSteps(keepsOutput(end));
}

LoopEnd DbasePass::recordLoop(std::int32_t first, std::int32_t last)
{
    m_display.stopTimer();
    LoopEnd end = LoopEnd::Complete;
    for (std::int32_t i = first; i <= last && end == LoopEnd::Complete; ++i)
        end = record(i);
    m_pacer.finish();
    return end;
}

LoopEnd DbasePass::record(std::int32_t i)
{
    AppState& s = appState();
    if (m_pacer.recordTop())
        return LoopEnd::Stopped;
    if (!SelectRecord(i, PassKind::Dbase))
        return LoopEnd::CrossSection;
    // The record would hold the previous one: it is not written again under
    // this record's number.
    if (const int code = DbaseReadRecord(s.DbfTable, i, m_record); code != 0) {
        readFailed(i, code);
        return LoopEnd::Failed;
    }
    const std::span<const unsigned char> data = m_record.Data();
    std::copy(data.begin(), data.end(), m_line.begin());
    const std::size_t length = insert(data.size());
    translate(length);
    const bool deleted = m_record.Deleted();
    if (deleted && s.KeepDeleted == 0)
        ++m_delSkipped;
    else if (s.RecSelected == 1)
        write(length);
    if (deleted && s.KeepDeleted == 1)
        ++m_delKept;
    CounterStep();
    ProgressAdvance(i, m_display);
    const auto recLen = static_cast<std::int32_t>(data.size());
    CheckControlCodes(m_record.Bytes, recLen - 1, recLen, recLen, s.RunNoStart, m_display);
    return LoopEnd::Complete;
}

void DbasePass::readFailed(std::int32_t i, int code) const
{
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox("Satz " + std::to_string(i) + ": " + dbase::ErrorText(code) + "! Konvertierung abgebrochen.",
                    "ERROR", platform::MsgIcon::Stop);
}

std::size_t DbasePass::insert(std::size_t length)
{
    if (!m_insert)
        return length;
    appState().InsLen = static_cast<std::int16_t>(m_insText.size());
    unsigned char* bytes = m_line.data();
    if (m_prefix) {
        std::memmove(bytes + m_insText.size(), bytes, length);
        std::memcpy(bytes, m_insText.data(), m_insText.size());
    } else {
        std::memcpy(bytes + length, m_insText.data(), m_insText.size());
    }
    return length + m_insText.size();
}

// The whole line as it stands after the insertion: the inserted text is in
// the table's character set and is translated with the record.
void DbasePass::translate(std::size_t length)
{
    AppState& s = appState();
    const CodeTable* table = nullptr;
    unsigned char* bytes = m_line.data();
    switch (translationOf(s, table)) {
    case DbfTranslation::None:
        break;
    case DbfTranslation::OemToAnsi:
        platform::oemToAnsi(bytes, length);
        break;
    case DbfTranslation::AnsiToOem:
        platform::ansiToOem(bytes, length);
        break;
    case DbfTranslation::Ebcdic:
        ui().beep(platform::beep::Default1);
        ui().messageBox("Kein DBF in EBCDIC möglich!", "ERROR", platform::MsgIcon::Stop);
        s.TransName = Translation::None;
        break;
    case DbfTranslation::Table:
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = (*table)[bytes[i]];
        break;
    }
}

void DbasePass::write(std::size_t length)
{
    const AppState& s = appState();
    unsigned char* bytes = m_line.data();
    if (s.RunNoOn == 1) {
        const bool ebcdic = s.TransName == Translation::AscToEbc || s.TransName == Translation::AnsToEbc;
        const std::string number = RunNoText(s.RunNoStart, ebcdic);
        std::memcpy(bytes + length, number.data(), number.size());
        length += number.size();
    }
    bytes[length] = '\r';
    bytes[length + 1] = '\n';
    m_output.write(bytes, length + LineEndLength);
}

void DbasePass::reportDeleted() const
{
    if (m_delKept != 0)
        checkBox(std::to_string(m_delKept) + " gelöschte Sätze gefunden!", platform::beep::Default1);
    if (m_delSkipped != 0)
        checkBox(std::to_string(m_delSkipped) + " gelöschte Sätze ausgeschlossen!", platform::beep::Exclamation);
}

void DbasePass::endSteps(bool success)
{
    AppState& s = appState();
    s.RunNoStart = 1;
    s.RecSelected = 0;
    m_delKept = 0;
    m_delSkipped = 0;
    m_display.stopTimer();
    // A table that ended early is not reported as finished.
    if (success)
        ui().messageDialog("DATDATEI FERTIG!", platform::MsgDlgType::Information, platform::MsgButtons::Ok);
    m_display.pressStop();
    ui().beep(platform::beep::Exclamation);
}

} // namespace

void RunDbasePass(RunDisplay& display)
{
    DbasePass pass(display);
    pass.run();
}
