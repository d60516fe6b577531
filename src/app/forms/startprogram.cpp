#include "app/forms/startprogram.h"

#include <memory>

#include "app/appstate.h"
#include "app/forms/tmainform.h"
#include "app/startup.h"
#include "toolkit/application.h"
#include "toolkit/qtdialogservice.h"

int StartProgram(int argc, char** argv)
{
    toolkit::Application app(argc, argv);
    toolkit::installGermanTexts(app);
    toolkit::QtDialogService dialogs;
    appState().UI = &dialogs;

    InitState();
    // The application name, not the display name: Qt would append a display
    // name to every window caption.
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setQuitOnLastWindowClosed(false);

    auto mainForm = std::make_unique<TMainForm>();
    appState().MainForm = mainForm.get();
    mainForm->show();
    const int status = app.exec();
    appState().MainForm = nullptr;
    return status;
}
