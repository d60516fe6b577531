// The window's open and scan: the plain rules of openfile.cpp and
// scandatafile.cpp with their inputs taken from the shared state and what
// they found copied back into it, the person asked and told through ui().
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "input/openfile.h"
#include "input/scandatafile.h"
#include "platform/filekind.h"
#include "platform/filesys.h"
#include "platform/numbers.h"
#include "state/appstate.h"

namespace {

constexpr std::int32_t LongViewLimit = 255;

// Whether anything (a file, a directory, a link) carries this name.
bool nameExists(const std::string& name)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

// The open dialog leaves the chosen file's directory current; the working
// directory is taken from there.
void enterDirectoryOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string::npos)
        platform::setCurrentDir(slash == 0 ? "/" : fileName.substr(0, slash));
}

void logChoice(const std::string& kind)
{
    const AppState& s = appState();
    shell().setStatusLine(s.InFileName.str());
    shell().addLogLine("Öffne_" + kind + "_Datei");
    shell().addLogLine(s.InFileName.str());
    if (s.RecForm == RecordForm::Variable)
        shell().addLogLine("Suche längsten Satz!");
    shell().grayLog();
}

// The scan's questions and messages as the window's boxes.
class WindowScanObserver : public ScanObserver {
public:
    explicit WindowScanObserver(AppState& state) : m_state(state) {}

    // Text that is not a number, also the empty default of a cancelled box,
    // throws ConvertError and so ends the open command.
    std::int32_t recordLength() override
    {
        return platform::strToInt(ui().inputBox("InputBox", "Satz_Länge:", ""));
    }

    void report(ScanEvent event) override
    {
        switch (event) {
        case ScanEvent::NoLineEnd:
            ui().messageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR", platform::MsgIcon::Stop);
            break;
        case ScanEvent::LengthOutOfRange:
            ui().beep(platform::beep::CriticalStop);
            ui().messageBox("Satzlänge muss zwischen 1 und 2010 liegen!", "ERROR", platform::MsgIcon::Stop);
            break;
        case ScanEvent::WalkStarts:
            forgetStructure();
            ui().beep(platform::beep::Exclamation);
            break;
        case ScanEvent::RecordTooLong:
            ui().beep(platform::beep::CriticalStop);
            ui().messageBox("Satzlänge > 2010 gefunden!", "Error ", platform::MsgIcon::Stop);
            break;
        case ScanEvent::TooManyRecords:
            ui().messageDialog(TooManyRecordsText(), platform::MsgDlgType::Warning, platform::MsgButtons::Ok);
            break;
        }
    }

private:
    // A structure found before no longer applies to the records walked now.
    void forgetStructure()
    {
        if (m_state.StructOpen == 1) {
            ui().beep(platform::beep::Default);
            m_state.StructOpen = 0;
        }
        m_state.FieldWidths.fill(0);
    }

    AppState& m_state;
};

ScanChoice choiceFromState(const AppState& s)
{
    ScanChoice choice;
    choice.recForm = s.RecForm;
    choice.recEnd = s.RecEnd;
    choice.recDelim = s.RecDelim.firstByte();
    choice.makeFix = s.MakeFix != 0;
    return choice;
}

void copyLayout(const FileLayout& layout, AppState& s)
{
    s.RecEnd = layout.recEnd;
    if (layout.recEnd == RecordEnd::Yes)
        s.RecDelim = std::string(1, static_cast<char>(layout.recDelim));
    s.RecLen = layout.recLen;
    s.ReadWindow = layout.readWindow;
    s.FixedWidth = layout.fixedWidth;
    s.FileSize = layout.fileSize;
    s.RecCount = layout.numberedRecords();
}

} // namespace

void DeriveOutputNames()
{
    AppState& s = appState();
    const OutputNames names = DeriveOutputNames(s.FileTitle.view());
    s.BaseName = names.base;
    s.OutFileName = names.converted;
    s.StructFileName = names.structure;
    s.SampleFileName = names.sample;
}

std::optional<std::string> TakeChosenFile(std::string chosenName)
{
    AppState& s = appState();
    if (!chosenName.empty() && chosenName.find('.') == std::string::npos && !nameExists(chosenName))
        chosenName += ".DAT";
    // The state keeps 100 characters of a name; a longer one would be cut and
    // then name another file, so it is refused as a whole.
    if (chosenName.size() > decltype(s.InFileName)::capacity) {
        ui().messageBox("Der Dateiname ist länger als 100 Zeichen!", "ERROR", platform::MsgIcon::Stop);
        chosenName.clear();
    }
    std::optional<std::string> kind;
    if (!chosenName.empty()) {
        enterDirectoryOf(chosenName);
        shell().setStatusLine({});
        s.InFileName = chosenName;
        s.FileTitle = platform::fileNamePart(s.InFileName.str());
        ui().beep(platform::beep::Default);
        logChoice(platform::KindOf(s.FileTitle.view()));
        if (!s.InFileName.empty())
            kind = platform::KindOf(s.FileTitle.view());
    }
    s.DiskFree = platform::diskFree();
    return kind;
}

std::int64_t ScanDataFile()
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

    WindowScanObserver observer(s);
    const FileLayout layout = ScanDataFile(s.DataFile, choiceFromState(s), observer);
    copyLayout(layout, s);

    const std::int32_t limit = s.RecLen >= LongViewLimit ? 10 : 15;
    s.ViewLines = static_cast<std::int16_t>(std::min(s.RecCount, limit));
    s.RecBuf.fill(0);
    s.RecBuf2.fill(0);

    DeriveOutputNames();

    s.WorkDir = platform::currentDir();
    s.FilePos = 0;
    s.DataFile.seek(0);
    return layout.records;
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
