/*
 * Builds the German message of an input/output failure from a file name and either an errno value
 * or a ready cause. The errno constructor takes its text from a fixed table and hands it to the
 * cause constructor, so both give messages of the same form. File name and cause are also stored
 * singly, beside the joined text.
 */
#include "platform/errors.h"

#include <cerrno>

namespace platform {

namespace {

struct ErrnoText {
    int value;
    const char* text;
};

// The German texts of the C library's messages, kept here so that a message
// does not depend on which locales the machine has installed.
constexpr ErrnoText errnoTexts[] = {
    {EPERM, "Die Operation ist nicht erlaubt"},
    {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {EINTR, "Unterbrechung während des Betriebssystemaufrufs"},
    {EIO, "Eingabe-/Ausgabefehler"},
    {ENXIO, "Kein solches Gerät oder Adresse"},
    {EBADF, "Ungültiger Dateideskriptor"},
    {EAGAIN, "Die Ressource ist zur Zeit nicht verfügbar"},
    {ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
    {EACCES, "Keine Berechtigung"},
    {EBUSY, "Das Gerät oder die Ressource ist belegt"},
    {EEXIST, "Die Datei existiert bereits"},
    {EXDEV, "Ungültiger Link über Gerätegrenzen hinweg"},
    {ENODEV, "Kein passendes Gerät gefunden"},
    {ENOTDIR, "Ist kein Verzeichnis"},
    {EISDIR, "Ist ein Verzeichnis"},
    {EINVAL, "Das Argument ist ungültig"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {EMFILE, "Zu viele offene Dateien"},
    {EFBIG, "Datei zu groß"},
    {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {ESPIPE, "Ungültige Positionierung"},
    {EPIPE, "Datenübergabe unterbrochen (broken pipe)"},
    {EROFS, "Dateisystem ist nur lesbar"},
    {ENAMETOOLONG, "Dateiname zu lang"},
    {ENOTEMPTY, "Das Verzeichnis ist nicht leer"},
    {ELOOP, "Zu viele Ebenen aus symbolischen Links"},
    {EOVERFLOW, "Der Wert ist zu groß für den definierten Datentyp"},
    {EDQUOT, "Der zugewiesene Plattenplatz (Quota) ist überschritten"},
};

// A free function, because the base class needs the finished text before the members of IoError
// exist. For "a.dat" and ENOENT it gives "E/A-Fehler: a.dat: Datei oder Verzeichnis nicht
// gefunden".
std::string message(const std::string& fileName, const std::string& cause)
{
    return "E/A-Fehler: " + fileName + ": " + cause;
}

} // namespace

std::string errnoText(int errnoValue)
{
    for (const auto& entry : errnoTexts) {
        if (entry.value == errnoValue)
            return entry.text;
    }
    // A value the table lacks still gives a text with its number: 0 becomes "Fehler Nr. 0".
    return "Fehler Nr. " + std::to_string(errnoValue);
}

IoError::IoError(const std::string& fileName, int errnoValue)
    : IoError(fileName, errnoText(errnoValue))
{
    // Set in the body, since a constructor that delegates cannot initialise members itself. An
    // error made from a cause text keeps 0 here.
    m_errno = errnoValue;
}

IoError::IoError(const std::string& fileName, const std::string& cause)
    : std::runtime_error(message(fileName, cause)), m_fileName(fileName), m_cause(cause)
{
}

} // namespace platform
