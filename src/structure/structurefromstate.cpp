/*
 * Connects the field-structure scan and the structure file functions to the program's shared
 * state. A scan works on settings copied out of AppState, and its findings are stored back only
 * when it has finished, so a refused or failed scan leaves the earlier findings in place. The file
 * functions without a name argument work on InFileName, which must still name the file the lines
 * came from.
 */
#include "structure/structurefromstate.h"

#include "structure/structurefile.h"

namespace {

constexpr const char* WrittenLine = "Struktur (*.std) geschrieben!";

// The dialog's display, with the events said on the screen.
class SaidDisplay : public StructureScanDisplay {
public:
    explicit SaidDisplay(StructureScanDisplay& shown) : m_shown(shown) {}
    void Tell(const StructureScanEvent& event) override
    {
        // The wrapped display gets the event first, then the person is told on the screen.
        m_shown.Tell(event);
        TellStructureScanEvent(ui(), event);
    }
    void ShowMaxFieldCount(std::string_view line) override { m_shown.ShowMaxFieldCount(line); }
    void ShowRecordNo(std::int32_t recordNo) override { m_shown.ShowRecordNo(recordNo); }
    void AddStatusLine(std::string_view line) override { m_shown.AddStatusLine(line); }
    void AddWidthLine(std::string_view line) override { m_shown.AddWidthLine(line); }
    void StopTimer() override { m_shown.StopTimer(); }

private:
    StructureScanDisplay& m_shown;
};

} // namespace

StructureScanSettings StructureScanSettingsFrom(const AppState& s)
{
    StructureScanSettings settings;
    settings.dataOpen = s.DataOpen == 1;
    settings.dataFileName = s.DataFileName.str();
    settings.structFileName = s.StructFileName.str();
    settings.fileSize = s.FileSize;
    settings.recCount = s.RecCount;
    settings.recDelim = s.RecDelim.firstByte();
    settings.fieldDelim = s.FieldDelim;
    settings.textDelim = s.TextDelim;
    settings.recType = s.RecType;
    settings.transRead = s.TransRead == 1;
    settings.tranRead = s.TranReadTable;
    settings.ebcdicToAnsi = s.EbcToAnsTable;
    settings.errorLog = s.ErrLogOn == 1;
    settings.recBuf = s.RecBuf;
    return settings;
}

void StoreFieldStructure(const FieldStructure& found, AppState& s)
{
    s.FieldWidths = found.widths;
    s.MaxFieldCount = found.maxFieldCount;
    s.RecLen = found.recLen;
    s.RecBuf = found.recBuf;
    s.FieldDelim = found.fieldDelim;
    s.TextDelim = found.textDelim;
    s.FieldDelimCh = found.fieldDelimCh;
    s.TextDelimCh = found.textDelimCh;
    // The option serves one scan: once "Error.log" is written it goes off, and a later scan writes
    // none until it is turned on again.
    if (found.errorLogWritten)
        s.ErrLogOn = 0;
    // The scan leaves the data file at its start, so the position and record number are set to
    // match.
    s.FilePos = 0;
    s.RecNo = 1;
    s.ScanDone = 1;
}

bool ScanFieldStructure(StructureScanDisplay& display)
{
    return ScanFieldStructure(display, StructureScanWay{});
}

bool ScanFieldStructure(StructureScanDisplay& display, const StructureScanWay& way)
{
    AppState& s = appState();
    // A result already stored is not scanned again, but the closing line and the timer stop below
    // still follow. A refusal returns before them and leaves ScanDone at 0.
    if (s.ScanDone == 0) {
        SaidDisplay said(display);
        const FieldStructure found = ScanFieldStructure(StructureScanSettingsFrom(s), s.DataFile, said, way);
        if (!found.written)
            return false;
        StoreFieldStructure(found, s);
    }
    display.AddStatusLine(WrittenLine);
    display.StopTimer();
    return true;
}

std::vector<std::string> ReadStructureFile()
{
    return ReadStructureFile(appState().InFileName.str());
}

void WriteStructureBackup(const std::vector<std::string>& lines)
{
    WriteStructureBackup(appState().InFileName.str(), lines);
}

bool SaveStructureFile(const std::vector<std::string>& lines)
{
    AppState& s = appState();
    if (!IsStructureFileName(s.InFileName.str())) {
        ui().beep(platform::beep::Exclamation);
        // The two escaped bytes are the UTF-8 form of the acute accent; the t after them is no hex
        // digit, so the escape ends there.
        ui().messageBox("File doesn\xC2\xB4t match with structure! Can\xC2\xB4t save!", "Error", platform::MsgIcon::Stop);
        return false;
    }
    // From here on the opened file is also the structure file name that StructureScanSettingsFrom
    // hands to a scan.
    s.StructFileName = s.InFileName;
    SaveStructureFile(s.StructFileName.str(), lines);
    ui().beep(platform::beep::Default);
    return true;
}
