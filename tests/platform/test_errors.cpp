/*
 * Checks the German texts for system errors and dialogs: errnoText turns an errno value into a
 * message, IoError joins a file name and a cause into what(), and dialogCaption gives the title
 * for a dialog type. An IoError is built from an errno value or from a ready text, and the first
 * way must give the same wording as errnoText. The tests share no state, so their order does not
 * matter.
 */
#include "platform/errors.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cerrno>

using platform::IoError;

TEST(ErrnoText, GivesGermanTextsAndANumberForUnknownValues)
{
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
        {EACCES, "Keine Berechtigung"},
        {EISDIR, "Ist ein Verzeichnis"},
        {ENOTDIR, "Ist kein Verzeichnis"},
        {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
        {EIO, "Eingabe-/Ausgabefehler"},
        {EROFS, "Dateisystem ist nur lesbar"},
        {EEXIST, "Die Datei existiert bereits"},
        {EMFILE, "Zu viele offene Dateien"},
        {EFBIG, "Datei zu groß"},
        {ENAMETOOLONG, "Dateiname zu lang"},
        {9999, "Fehler Nr. 9999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::errnoText(c.value), c.text) << c.value;
    // The exact wording is left open for these two values; they must just have a text of their own
    // and not the numbered fallback.
    EXPECT_FALSE(platform::errnoText(EBADF).starts_with("Fehler Nr."));
    EXPECT_FALSE(platform::errnoText(EINVAL).starts_with("Fehler Nr."));
}

TEST(IoError, NamesFileAndCause)
{
    const IoError fromErrno("KUNDEN.DAT", ENOENT);
    EXPECT_STREQ(fromErrno.what(), "E/A-Fehler: KUNDEN.DAT: Datei oder Verzeichnis nicht gefunden");
    EXPECT_EQ(fromErrno.fileName(), "KUNDEN.DAT");
    EXPECT_EQ(fromErrno.errnoValue(), ENOENT);

    const IoError fromText("HEX.LOG", "Datei nicht offen");
    EXPECT_STREQ(fromText.what(), "E/A-Fehler: HEX.LOG: Datei nicht offen");
    EXPECT_EQ(fromText.cause(), "Datei nicht offen");
    // A cause given as text has no system error behind it, so the value is 0.
    EXPECT_EQ(fromText.errnoValue(), 0);
}

TEST(DialogCaption, FollowsTheDialogType)
{
    using platform::MsgDlgType;
    EXPECT_STREQ(platform::dialogCaption(MsgDlgType::Warning), "Warnung");
    EXPECT_STREQ(platform::dialogCaption(MsgDlgType::Error), "Fehler");
    EXPECT_STREQ(platform::dialogCaption(MsgDlgType::Information), "Information");
    EXPECT_STREQ(platform::dialogCaption(MsgDlgType::Confirmation), "Bestätigen");
}
