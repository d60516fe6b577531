/*
 * Fills the shared state with the start values and directories. StartDir is taken and customer.con
 * is looked for before the current directory moves to the Windows directory, since both depend on
 * where the program was started. A missing file or directory only gives a message, and the start
 * goes on.
 */
#include "app/startup.h"

#include "state/appstate.h"
#include "platform/filesys.h"

void InitState()
{
    AppState& s = appState();
    s.TransName = Translation::None;
    s.StartDir = platform::currentDir();
    s.SplashPending = 1;
    if (!platform::fileExists("customer.con"))
        ui().messageBox("Arbeitsverz. falsch! ", "ERROR", platform::MsgIcon::Stop);
    s.WinDir = platform::windowsDir();
    s.SettingsName = "workset.ini";
    if (!platform::trySetCurrentDir(s.WinDir))
        ui().messageDialog("Windowsverzeichnis nicht gefunden!", platform::MsgDlgType::Warning,
                           platform::MsgButtons::Ok);
    s.SettingsPath = s.WinDir + "/" + s.SettingsName.str();
}
