#include "app/forms/openinputfile.h"

#include <memory>
#include <string>

#include "dbase/dbasefromstate.h"
#include "dbase/forms/tdbform.h"
#include "input/forms/tocform.h"
#include "input/openfile.h"
#include "input/scandatafile.h"
#include "platform/filekind.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "structure/forms/tstrform.h"
#include "toolkit/windows.h"
#include "toolkit/dialogservice.h"
#include "toolkit/mdiframe.h"
#include "viewers/forms/teditform.h"
#include "viewers/forms/tlogform.h"

namespace {

void openDbaseTable()
{
    AppState& s = appState();
    s.WorkDir = platform::currentDir();
    DbaseCloseTable();
    CloseDbaseBrowser();
    DeriveDbaseNames();
    if (const int code = DbaseOpenFromState(); code != 0) {
        DbaseReportError(code);  // ends the program
        return;
    }
    ui().beep(platform::beep::Default);
    auto browser = std::make_unique<TdbForm>();
    toolkit::mainFrame()->addChild(browser.get());
    toolkit::windows().dbForm = browser.release();
}

void showLogFile()
{
    // The log window is created at start; should it be missing, it is made now.
    if (!toolkit::windows().LogForm)
        toolkit::windows().LogForm = new TLogForm(toolkit::mainFrame()->window());
    toolkit::windows().LogForm->ShowLogFile();
}

void openDataFile()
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
    toolkit::mainFrame()->addChild(viewer.get());
    toolkit::windows().EditForm = viewer.release();
    if (s.RecForm == RecordForm::Variable)
        toolkit::windows().OCForm = new TOCForm(toolkit::mainFrame()->window());  // shows itself
}

} // namespace

void OpenInputFile()
{
    const std::optional<std::string> kindText =
        TakeChosenFile(toolkit::dialogs().openFileDialog(OpenTitle, OpenFilter, ""));
    if (!kindText)
        return;
    const platform::FileKind kind = platform::FileKindFromText(*kindText);
    // The log window follows the chosen file only while that is a log file;
    // shown later for a hex log it must not read a data file.
    if (kind != platform::FileKind::Log)
        appState().LogOpen = 0;
    switch (kind) {
    case platform::FileKind::DBase: openDbaseTable(); break;
    case platform::FileKind::Log: showLogFile(); break;
    case platform::FileKind::Structure:
    case platform::FileKind::StructureReport: OpenStructureFileWindow(); break;
    case platform::FileKind::Data: openDataFile(); break;
    }
}
