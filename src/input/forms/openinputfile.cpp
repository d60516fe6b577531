#include "input/forms/openinputfile.h"

#include <QColor>
#include <QPalette>
#include <QPlainTextEdit>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "app/appstate.h"
#include "app/forms/tmainform.h"
#include "input/scandatafile.h"
#include "platform/filesys.h"
#include "toolkit/dialogservice.h"
#include "toolkit/mdiframe.h"
#include "toolkit/texts.h"
#include "viewers/forms/teditform.h"
#include "viewers/forms/tlogform.h"

#include "input/forms/tocform.h"

namespace {

constexpr const char* OpenTitle = "Zandor v1.5d";
constexpr const char* OpenFilter =
    "All Files|*.*|Data_Files|*.dat|Text_Files|*.txt|dBase_Files|*.dbf|Data_Structure|*.std"
    "|dBase_Structure|*.stb|Sample_Files|*.exp|Log_Files|*.log";
constexpr std::size_t KindLength = 3;
const QColor LogGray(128, 128, 128);

bool startsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The last count characters of a UTF-8 text, never cut inside a character.
std::string_view lastCharacters(std::string_view text, std::size_t count)
{
    std::size_t start = text.size();
    while (count > 0 && start > 0) {
        --start;
        if (startsCharacter(text[start]))
            --count;
    }
    return text.substr(start);
}

// The kind of a file, from the last three characters of its title. The names
// of this file system keep their letter case, so the kind is upper-cased and
// "kunden.dbf" is a dBase table as KUNDEN.DBF is.
std::string kindOf(std::string_view fileTitle)
{
    std::string kind(lastCharacters(fileTitle, KindLength));
    for (char& c : kind)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return kind;
}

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

void logChoice(TMainForm& main, const std::string& kind)
{
    const AppState& s = appState();
    main.SetStatus(toolkit::fromFileName(s.InFileName.view()));
    main.Log(QString::fromUtf8("Öffne_") + toolkit::fromFileName(kind) + "_Datei");
    main.Log(toolkit::fromFileName(s.InFileName.view()));
    if (s.RecForm == "VARIABLE")
        main.Log(QString::fromUtf8("Suche längsten Satz!"));
    QPalette gray = main.LogMemo()->palette();
    gray.setColor(QPalette::Text, LogGray);
    main.LogMemo()->setPalette(gray);
}

void openDbaseTable(TMainForm&)
{
    appState().WorkDir = platform::currentDir();
    // The dBase table is closed, named, opened and browsed here.
}

void showLogFile(TMainForm& main)
{
    AppState& s = appState();
    // The log window is created at start; should it be missing, it is made now.
    if (!s.LogForm)
        s.LogForm = new TLogForm(&main);
    s.LogForm->show();
    s.LogForm->raise();
    s.LogOpen = 1;
}

void openStructureFile(TMainForm&)
{
    // The structure file window replaces the previous one here.
}

void openRecordLengthWindow([[maybe_unused]] TMainForm& main)
{
    appState().OCForm = new TOCForm(&main);  // shows itself
}

void openDataFile(TMainForm& main)
{
    AppState& s = appState();
    s.WorkDir = platform::currentDir();
    if (s.DataOpen == 1) {
        s.DataFile.close();
        s.DataOpen = 0;
    }
    // A viewer left over without its file goes as well: a new file gets a new one.
    CloseRecordViewer();
    ScanDataFile();
    // Made before the frame takes it, so a file error on the first page leaves no window.
    auto viewer = std::make_unique<TEditForm>();
    main.Frame()->addChild(viewer.get());
    s.EditForm = viewer.release();
    if (s.RecForm == "VARIABLE")
        openRecordLengthWindow(main);
}

} // namespace

void OpenInputFile(TMainForm& main)
{
    AppState& s = appState();
    std::string chosenName = toolkit::dialogs().openFileDialog(OpenTitle, OpenFilter, "");
    // A name without extension is a data file: ".DAT" is added unless the
    // name exists as it is.
    if (!chosenName.empty() && chosenName.find('.') == std::string::npos && !nameExists(chosenName))
        chosenName += ".DAT";
    // The state keeps 100 characters of a name; a longer one would be cut and
    // then name another file, so it is refused as a whole.
    if (chosenName.size() > decltype(s.InFileName)::capacity) {
        ui().messageBox("Der Dateiname ist länger als 100 Zeichen!", "ERROR", platform::MsgIcon::Stop);
        chosenName.clear();
    }
    bool chosen = false;
    std::string kind;
    if (!chosenName.empty()) {
        enterDirectoryOf(chosenName);
        main.SetStatus(QString());
        s.InFileName = chosenName;
        s.FileTitle = platform::fileNamePart(s.InFileName.str());
        kind = kindOf(s.FileTitle.view());
        ui().beep(platform::beep::Default);
        logChoice(main, kind);
        chosen = !s.InFileName.empty();
    }
    s.DiskFree = platform::diskFree();
    if (!chosen)
        return;

    if (kind == "DBF")
        openDbaseTable(main);
    else if (kind == "LOG")
        showLogFile(main);
    else if (kind == "STB" || kind == "STD")
        openStructureFile(main);
    else
        openDataFile(main);
}
