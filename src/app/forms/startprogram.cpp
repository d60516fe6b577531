/*
 * Sets up the toolkit and the shared state, creates the long-lived windows and runs the event loop
 * until something tells Qt to quit. The order matters: the dialog service stands before InitState,
 * which may already report a wrong directory, and the main window comes before the other windows,
 * which take it as their parent. Other code finds these windows through toolkit::windows().
 */
#include "app/forms/startprogram.h"

#include <QPixmap>
#include <memory>

#include "state/appstate.h"
#include "app/forms/tmainform.h"
#include "app/startup.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "input/forms/tftbox.h"
#include "options/forms/toptionform.h"
#include "presentation/forms/pictures.h"
#include "presentation/forms/tsplashscreen.h"
#include "presentation/forms/tzdaboutbox.h"
#include "viewers/forms/tlogform.h"
#include "viewers/hexlogtemplate.h"
#include "viewers/viewersfromstate.h"
#include "toolkit/windows.h"
#include "toolkit/application.h"
#include "toolkit/qtdialogservice.h"

int StartProgram(int argc, char** argv)
{
    toolkit::Application app(argc, argv);
    toolkit::installGermanTexts(app);
    toolkit::QtDialogService dialogs;
    appState().UI = &dialogs;
    toolkit::installDialogService(&dialogs);

    InitState();
    InstallHexLogTemplate();
    // The application name, not the display name: Qt would append a display
    // name to every window caption.
    QApplication::setApplicationName(ApplicationTitle);
    // Closing the last visible window does not end the loop; TMainForm::closeEvent calls quit()
    // itself.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QPixmap::fromImage(LoadPicture(IconFile)));

    // The long-lived windows, in this order; the dialogs belong to the main window.
    toolkit::ProgramWindows& w = toolkit::windows();
    // Declared after app and dialogs, so it is destroyed before them when this function returns.
    // Widgets must not outlive the QApplication.
    auto mainForm = std::make_unique<TMainForm>();
    w.MainForm = mainForm.get();
    w.ZdAboutBox = new TZdAboutBox(mainForm.get());
    w.TransBox = new TTransBox(mainForm.get());
    w.OptionForm = new TOptionForm(mainForm.get());
    w.FTBox = new TFTBox(mainForm.get());
    w.ConvForm = new TConvForm(mainForm.get());
    w.SplashScreen = new TSplashScreen(mainForm.get());
    w.LogForm = new TLogForm(mainForm.get());
    mainForm->show();
    const int status = app.exec();
    w.MainForm = nullptr;
    w.TransBox = nullptr;
    w.OptionForm = nullptr;
    w.FTBox = nullptr;
    w.ZdAboutBox = nullptr;
    w.SplashScreen = nullptr;
    w.ConvForm = nullptr;
    return status;
}
