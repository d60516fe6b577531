#pragma once
// The program's windows that other windows reach by name: the long-lived ones
// made at start, the document window of each open file and the dialogs made
// anew on each use. Each entry forgets its window when the window is
// destroyed, so that no one reaches a window that is gone. The main window
// is reached by the subsystems only through MainShell (state/shell.h), which
// it implements.

#include <QPointer>

class TMainForm;
class TZdAboutBox;
class TTransBox;
class TOptionForm;
class TFTBox;
class TConvForm;
class TSplashScreen;
class TLogForm;
class TEditForm;
class TOCForm;
class TdbForm;
class TStrForm;
class TDeliForm;
class TStrucSForm;

namespace toolkit {

struct ProgramWindows {
    QPointer<TMainForm> MainForm;
    QPointer<TZdAboutBox> ZdAboutBox;
    QPointer<TTransBox> TransBox;
    QPointer<TOptionForm> OptionForm;
    QPointer<TFTBox> FTBox;
    QPointer<TConvForm> ConvForm;
    QPointer<TSplashScreen> SplashScreen;
    QPointer<TLogForm> LogForm;
    QPointer<TEditForm> EditForm;
    QPointer<TOCForm> OCForm;
    QPointer<TdbForm> dbForm;
    QPointer<TStrForm> StrForm;
    QPointer<TDeliForm> DeliForm;
    QPointer<TStrucSForm> StrucSForm;
};

// The one registry, alive for the whole run of the program.
[[nodiscard]] ProgramWindows& windows();

} // namespace toolkit
