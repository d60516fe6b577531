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
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QPixmap::fromImage(LoadPicture(IconFile)));

    // The long-lived windows, in this order; the dialogs belong to the main window.
    auto mainForm = std::make_unique<TMainForm>();
    AppState& s = appState();
    s.MainForm = mainForm.get();
    s.ZdAboutBox = new TZdAboutBox(mainForm.get());
    s.TransBox = new TTransBox(mainForm.get());
    s.OptionForm = new TOptionForm(mainForm.get());
    s.FTBox = new TFTBox(mainForm.get());
    s.ConvForm = new TConvForm(mainForm.get());
    s.SplashScreen = new TSplashScreen(mainForm.get());
    s.LogForm = new TLogForm(mainForm.get());
    mainForm->show();
    const int status = app.exec();
    s.MainForm = nullptr;
    s.TransBox = nullptr;
    s.OptionForm = nullptr;
    s.FTBox = nullptr;
    s.ZdAboutBox = nullptr;
    s.SplashScreen = nullptr;
    s.ConvForm = nullptr;
    return status;
}
