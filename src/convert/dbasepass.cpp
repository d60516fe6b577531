#include "convert/dbasepass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "convert/controlcodes.h"
#include "convert/outputfile.h"
#include "convert/passrules.h"
#include "convert/selection.h"
#include "dbase/dbasereader.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t InsTextCapacity = 256;

enum class DbfTranslation { None, AnsiToOem, OemToAnsi, Table, Ebcdic };

enum class LoopEnd {
    Complete,  // all records: the reports of deleted records follow
    Stopped,   // a stop request, the end of a cross-section
    Failed,    // a record could not be read; its message has been shown
};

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
    explicit DbasePass(RunDisplay& display)
        : m_display(display), m_run(RunStateFromState(appState())), m_pacer(display, m_run)
    {
        // The data part, an inserted text, the running number and the line end.
        m_line.assign(RecBufSize + InsTextCapacity + RunNoLength + LineEndLength, 0);
    }

    void run();

private:
    LoopEnd recordLoop(std::int32_t first, std::int32_t last);
    LoopEnd record(std::int32_t i);
    [[nodiscard]] std::size_t insert(std::size_t length);
    void translate(std::size_t length);
    void write(std::size_t length);
    void reportDeleted() const;
    void endSteps(bool success);

    RunDisplay& m_display;
    RunState m_run;
    SelectionOptions m_selection;
    RunPacer m_pacer;
    OutputFile m_output;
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
    m_run.recSelected = false;
    m_run.avStep = 0;
    m_run.avTaken = 0;
    m_run.runNo = 1;
    StartProgress(s.DbfTable.RecordCount, m_run);
    ResetCodeCounts(m_run);
    m_selection = SelectionFromState(s);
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
    if (!mayOverwrite(name)) {
        endSteps(true);
        return;
    }
    m_output.create(name);
    if (!CheckBeforeLoop(s.DbfRecCount, m_selection, PassKind::Dbase, m_run, m_display)) {
        m_output.discard();
        endSteps(true);
        return;
    }
    const bool part = s.PartOn == 1;
    const LoopEnd end = recordLoop(part ? s.PartStart : 1, part ? s.PartStop : s.DbfRecCount);
    m_output.commit();
    if (end == LoopEnd::Complete) {
        AppendDateLine(s.HexLogOn == 1, m_display);
        reportDeleted();
    }
    endSteps(end != LoopEnd::Failed);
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
    if (m_pacer.recordTop() || !SelectRecord(i, m_selection, PassKind::Dbase, m_run))
        return LoopEnd::Stopped;
    DbaseReadRecord(s.DbfTable, i);
    if (!s.DbfOk) {
        // The buffers would hold the previous record: it is not written again
        // under this record's number.
        ui().beep(platform::beep::CriticalStop);
        ui().messageBox("Satz " + std::to_string(i) + ": " + dbase::ErrorText(s.DbfIoResult) +
                            "! Konvertierung abgebrochen.",
                        "ERROR", platform::MsgIcon::Stop);
        return LoopEnd::Failed;
    }
    const auto recLen = static_cast<std::size_t>(s.RecLen);
    std::copy_n(s.RecBuf2.begin(), recLen, m_line.begin());
    const std::size_t length = insert(recLen);
    translate(length);
    const bool deleted = s.RecBuf[0] == dbase::DeletedFlag;
    if (deleted && s.KeepDeleted == 0)
        ++m_delSkipped;
    else if (m_run.recSelected)
        write(length);
    if (deleted && s.KeepDeleted == 1)
        ++m_delKept;
    ++m_run.runNo;
    ProgressAdvance(i, m_run, m_display);
    CheckControlCodes(std::span<const unsigned char>(s.RecBuf.data(), recLen + 1), s.RecLen - 1, s.RecLen,
                      s.RecLen, m_run.runNo, s.HexLogOn == 1, m_run, m_display);
    return LoopEnd::Complete;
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
        const std::string number = RunNoText(m_run.runNo, ebcdic);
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
    m_run.runNo = 1;
    m_run.recSelected = false;
    CopyRunFigures(m_run, s);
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
