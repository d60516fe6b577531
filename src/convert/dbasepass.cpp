#include "convert/dbasepass.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codetables/codetables.h"
#include "convert/controlcodes.h"
#include "convert/outputfile.h"
#include "convert/passrules.h"
#include "convert/runstate.h"
#include "convert/selection.h"
#include "dbase/dbasereader.h"
#include "platform/charsets.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t InsTextCapacity = 256;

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

bool isEbcdicSource(Translation name)
{
    return name == Translation::EbcToAns || name == Translation::EbcToAsc;
}

// The byte map a table's line goes through: a code table, or the system's
// conversion between the DOS code page and the program's character set.
const platform::ByteMap* translationMap(const AppState& s)
{
    if (s.TransName == Translation::AscToAns)
        return &platform::oemToAnsiMap();
    if (s.TransName == Translation::AnsToAsc)
        return &platform::ansiToOemMap();
    return TableFor(s.TransName, s);
}

void readFailed(std::int64_t i, int code)
{
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox("Satz " + std::to_string(i) + ": " + dbase::ErrorText(code) + "! Konvertierung abgebrochen.",
                    "ERROR", platform::MsgIcon::Stop);
}

class DbasePass {
public:
    DbasePass(dbase::Table& table, RunDisplay& display, const DbasePassExtras& extras)
        : m_table(table),
          m_display(display),
          m_extras(extras),
          m_run(RunStateFromState(appState())),
          m_pacer(display, m_run),
          m_recoder(extras.outputForm)
    {
        // An inserted prefix, the data part, a suffix, the running number and the line end.
        m_line.assign(InsTextCapacity + RecBufSize + InsTextCapacity + RunNoLength + LineEndLength, 0);
    }

    PassEnd run();

private:
    [[nodiscard]] FileEnd startOutput(const std::string& name);
    [[nodiscard]] FileEnd recordLoop(std::int64_t first, std::int64_t last);
    [[nodiscard]] FileEnd record(std::int64_t i);
    void translate(unsigned char* bytes, std::size_t length);
    void write(const unsigned char* bytes, std::size_t length);
    void reportDeleted() const;
    void endSteps(FileEnd end);

    dbase::Table& m_table;
    RunDisplay& m_display;
    const DbasePassExtras& m_extras;
    RunState m_run;
    SelectionOptions m_selection;
    RunPacer m_pacer;
    RecordRecoder m_recoder;
    OutputFile m_output;
    dbase::Record m_record;
    std::vector<unsigned char> m_line;
    Insertion m_insertion;
    std::int64_t m_delKept = 0;
    std::int64_t m_delSkipped = 0;
};

PassEnd DbasePass::run()
{
    AppState& s = appState();
    m_run.recSelected = false;
    m_run.avStep = 0;
    m_run.avTaken = 0;
    m_run.runNo = m_extras.runNoStart;
    m_run.recordNo = 0;
    // The table's own count: whatever was opened beside it does not change it.
    const std::int64_t count = m_table.RecordCount;
    StartProgress(count, m_run);
    ResetCodeCounts(m_run);
    m_selection = SelectionFromState(s);
    refuseDataFileOptions();
    m_display.setCtrlText("    0");
    if (s.InsOn == 1) {
        m_insertion = {s.InsMode, std::string(s.InsText.data(), ::strnlen(s.InsText.data(), InsTextCapacity - 1))};
        s.InsLen = static_cast<std::int16_t>(m_insertion.text.size());
    }

    const std::string name = s.DbfOutFileName.str();
    m_display.setOutputName(name);
    FileEnd end = startOutput(name);
    if (end == FileEnd::LoopDone) {
        // A part from record 0 starts with the first record: there is no record 0.
        const bool part = m_selection.partOn;
        end = recordLoop(part ? std::max<std::int64_t>(m_selection.partStart, 1) : 1,
                         part ? m_selection.partStop : count);
    }
    if (m_output.isOpen()) {
        try {
            EndOutputFile(m_output, end, s.HexLogOn == 1, m_display);
        } catch (const OutputError& error) {
            ReportOutputError(error);
            end = FileEnd::Failed;
        }
    }
    if (end == FileEnd::LoopDone)
        reportDeleted();
    endSteps(end);
    return PassEndOf(end);
}

// The refusals and checks before the loop; LoopDone when the loop may run.
FileEnd DbasePass::startOutput(const std::string& name)
{
    const AppState& s = appState();
    if (RefuseSameFile(name, m_table.Name))
        return FileEnd::Refused;
    // After a data file's pass in the same Start the question needs the name.
    if (!MayOverwrite(name, s.DataOpen == 1))
        return FileEnd::Declined;
    try {
        m_output.create(name);
    } catch (const OutputError& error) {
        ReportOutputError(error);
        return FileEnd::Failed;
    }
    if (!CheckBeforeLoop(m_table.RecordCount, m_selection, PassKind::Dbase, m_run, m_display))
        return FileEnd::Failed;
    return FileEnd::LoopDone;
}

FileEnd DbasePass::recordLoop(std::int64_t first, std::int64_t last)
{
    m_display.stopTimer();
    FileEnd end = FileEnd::LoopDone;
    try {
        for (std::int64_t i = first; i <= last && end == FileEnd::LoopDone; ++i)
            end = record(i);
    } catch (const OutputError& error) {
        ReportOutputError(error);
        end = FileEnd::Failed;
    }
    m_pacer.finish();
    return end;
}

FileEnd DbasePass::record(std::int64_t i)
{
    AppState& s = appState();
    if (m_pacer.recordTop())
        return FileEnd::Stopped;
    if (!SelectRecord(i, m_selection, PassKind::Dbase, m_run))
        return FileEnd::SectionDone;
    // The record would still hold the previous one: it is not written again
    // under this record's number.
    if (const int code = dbase::ReadRecord(m_table, static_cast<std::int32_t>(i), m_record); code != 0) {
        readFailed(i, code);
        return FileEnd::Failed;
    }
    const std::span<const unsigned char> data = m_record.Data();
    unsigned char* line = m_line.data() + InsTextCapacity - m_insertion.room();
    std::copy(data.begin(), data.end(), line + m_insertion.room());
    const std::size_t length = Insert(line, data.size(), false, m_insertion);
    translate(line, length);
    const bool deleted = m_record.Deleted();
    if (deleted && s.KeepDeleted == 0)
        ++m_delSkipped;
    else if (m_run.recSelected)
        write(line, length);
    if (deleted && s.KeepDeleted == 1)
        ++m_delKept;
    ++m_run.runNo;
    m_run.recordNo = i;
    ProgressAdvance(i, m_run, m_display);
    const auto recLen = static_cast<std::int32_t>(data.size());
    CheckControlCodes(m_record.Bytes, recLen - 1, recLen, recLen, m_run.runNo, s.HexLogOn == 1, m_run, m_display);
    return FileEnd::LoopDone;
}

// The whole line as it stands after the insertion: the inserted text is in
// the table's character set and is translated with the record.
void DbasePass::translate(unsigned char* bytes, std::size_t length)
{
    AppState& s = appState();
    if (isEbcdicSource(s.TransName)) {
        ui().beep(platform::beep::Default1);
        ui().messageBox("Kein DBF in EBCDIC möglich!", "ERROR", platform::MsgIcon::Stop);
        s.TransName = Translation::None;
        return;
    }
    if (const platform::ByteMap* map = translationMap(s))
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = (*map)[bytes[i]];
}

void DbasePass::write(const unsigned char* bytes, std::size_t length)
{
    const AppState& s = appState();
    unsigned char* out = m_output.reserve(m_recoder.room(length + RunNoLength + LineEndLength));
    std::memcpy(out, bytes, length);
    if (s.RunNoOn == 1) {
        const bool byToken = s.TransName == Translation::AscToEbc || s.TransName == Translation::AnsToEbc;
        const platform::ByteMap* map = translationMap(s);
        const bool ebcdic = map ? RunNoInEbcdic(s.TransName, *map, false, byToken) : byToken;
        length += PutRunNoAndLineEnd(out + length, m_run.runNo, ebcdic);
    } else {
        length += PutLineEnd(out + length);
    }
    if (!m_extras.outputForm.asWritten())
        length = m_recoder.recode(out, length, LineEndLength);
    m_output.append(length);
}

void DbasePass::reportDeleted() const
{
    if (m_delKept != 0)
        checkBox(std::to_string(m_delKept) + " gelöschte Sätze gefunden!", platform::beep::Default1);
    if (m_delSkipped != 0)
        checkBox(std::to_string(m_delSkipped) + " gelöschte Sätze ausgeschlossen!", platform::beep::Exclamation);
}

void DbasePass::endSteps(FileEnd end)
{
    m_run.runNo = 1;
    m_run.recSelected = false;
    CopyRunFigures(m_run, appState());
    m_delKept = 0;
    m_delSkipped = 0;
    AnnounceEnd(PassEndOf(end), PassKind::Dbase, m_display);
}

} // namespace

PassEnd RunDbasePass(dbase::Table& table, RunDisplay& display, const DbasePassExtras& extras)
{
    DbasePass pass(table, display, extras);
    return pass.run();
}
