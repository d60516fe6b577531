/*
 * Turns an exception that escapes event delivery into an error message, and sets the German locale
 * and Qt button texts on an existing application object.
 */
#include "toolkit/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

#include "toolkit/dispatch.h"

namespace toolkit {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportHandlerError(error);
    }
    // Reached only after a caught exception; the event then counts as unhandled.
    return false;
}

void installGermanTexts(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Owned by app; if loading fails it stays uninstalled and Qt's built-in texts remain.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace toolkit
