/*
 * Keeps the settings as a list of lines in which a value directly follows its marker, and moves
 * them between the file and AppState. LoadSettings reads or creates the file, copies the working
 * directory and the sound text into the state and changes to that directory; ToggleSound alters
 * only the state; ExitProgram copies the state back into the list and saves it. A file that could
 * neither be read nor moved aside blocks that last save through a flag in the list.
 */
#include "app/settings.h"

#include <algorithm>
#include <string>

#include "dbase/dbasefromstate.h"
#include "state/appstate.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "platform/shortdate.h"

namespace {

// These texts go into the file. TMainForm::FormShow compares with the same wording, so a change
// here needs one there.
constexpr const char* SoundOnText = "SOUND ON";
constexpr const char* SoundOffText = "SOUND OFF";
constexpr const char* KeptAsideSuffix = ".bad";

// Keeps a settings file that cannot be read for its owner, as path.bad
// (replacing an older one), and writes the defaults in its place. Returns what
// the start warning adds about it.
std::string keepUnreadableFile(SettingsList& defaults, const std::string& path)
{
    // For example, workset.ini becomes workset.ini.bad.
    const std::string aside = path + KeptAsideSuffix;
    try {
        platform::moveFile(path, aside);
    } catch (const platform::IoError& error) {
        // The move failed, so the unreadable file still stands at path. The flag makes ExitProgram
        // skip its save there.
        defaults.keepFileAsItIs();
        return std::string("Die Datei bleibt, wie sie ist, und wird beim Beenden nicht überschrieben.\n") +
               error.what();
    }
    std::string note = "Die alte Datei ist jetzt " + aside + ".";
    try {
        defaults.save(path);
    } catch (const platform::IoError& error) {
        // Only adds to the warning: the old file is already set aside, and ExitProgram may still
        // write the list later.
        note += std::string("\nEinstellungen können nicht angelegt werden.\n") + error.what();
    }
    return note;
}

} // namespace

// Reads the file twice, first whole to look for NUL bytes, then as lines. m_lines is assigned
// last, so a failure leaves the list as it was.
void SettingsList::load(const std::string& path)
{
    const std::string content = platform::readFile(path);
    if (content.find('\0') != std::string::npos)
        throw platform::IoError(path, "Die Datei ist keine Textdatei");
    m_lines = platform::readLines(path);
}

void SettingsList::save(const std::string& path) const
{
    platform::replaceFileWithLines(path, m_lines);
}

std::string SettingsList::value(const std::string& marker) const
{
    const auto it = std::find(m_lines.begin(), m_lines.end(), marker);
    // A marker on the very last line has no value line and counts as empty.
    if (it == m_lines.end() || it + 1 == m_lines.end())
        return {};
    return *(it + 1);
}

// Three cases: no marker adds two lines, a marker at the end gets its value added, otherwise the
// following line is replaced. The iterator is not used after a push_back, which may invalidate it.
void SettingsList::setValue(const std::string& marker, const std::string& value)
{
    const auto it = std::find(m_lines.begin(), m_lines.end(), marker);
    if (it == m_lines.end()) {
        m_lines.push_back(marker);
        m_lines.push_back(value);
    } else if (it + 1 == m_lines.end()) {
        m_lines.push_back(value);
    } else {
        *(it + 1) = value;
    }
}

SettingsList SettingsList::defaults(const std::string& workDir, const std::string& winDir)
{
    return SettingsList({WorkDirMarker, workDir, WinDirMarker, winDir, LastUseMarker, platform::shortDate(),
                         SoundMarker, SoundOnText});
}

// Read and write errors of the settings file become warnings and the program starts with the
// defaults.
void LoadSettings(SettingsList& settings)
{
    AppState& s = appState();
    const std::string path = s.SettingsPath;
    if (!platform::fileExists(path)) {
        settings = SettingsList::defaults(s.StartDir, s.WinDir);
        try {
            settings.save(path);
        } catch (const platform::IoError& error) {
            std::string text = std::string("Einstellungen können nicht angelegt werden.\n") + error.what();
            // A directory in the file's place would make every Exit fail, and
            // the program could not be closed.
            if (platform::directoryExists(path)) {
                settings.keepFileAsItIs();
                text += "\nSie werden beim Beenden nicht gespeichert.";
            }
            ui().messageDialog(text, platform::MsgDlgType::Warning, platform::MsgButtons::Ok);
        }
    } else {
        try {
            settings.load(path);
        } catch (const platform::IoError& error) {
            // This assignment must come before keepUnreadableFile: it replaces the whole object
            // with its flag, and would wipe out a keepFileAsItIs() made earlier.
            settings = SettingsList::defaults(s.StartDir, s.WinDir);
            const std::string kept = keepUnreadableFile(settings, path);
            ui().messageDialog(std::string("Einstellungen nicht lesbar, es gelten die Vorgaben.\n") + error.what() +
                                   "\n" + kept,
                               platform::MsgDlgType::Warning, platform::MsgButtons::Ok);
        }
    }
    s.WorkDir = settings.value(WorkDirMarker);
    // A file without working directory (no marker, or nothing after it) starts
    // where a new installation starts; an empty one would make every later
    // change of directory fail.
    if (s.WorkDir.empty())
        s.WorkDir = s.StartDir;
    s.SoundText = settings.value(SoundMarker);
    // A missing directory only gives a warning. WorkDir keeps its value and is written back at
    // exit.
    if (!platform::trySetCurrentDir(s.WorkDir))
        ui().messageDialog("Kann Verzeichnis nicht finden!", platform::MsgDlgType::Warning,
                           platform::MsgButtons::Ok);
}

void ExitProgram(SettingsList& settings)
{
    AppState& s = appState();
    // The flag goes down before the close, so a second Exit after a failed save does not close the
    // file again.
    if (s.DataOpen == 1) {
        s.DataOpen = 0;
        s.DataFile.close();
    }
    DbaseCloseTable();
    settings.setValue(WorkDirMarker, s.WorkDir);
    settings.setValue(WinDirMarker, s.WinDir);
    settings.setValue(LastUseMarker, platform::shortDate());
    settings.setValue(SoundMarker, s.SoundText.str());
    if (settings.mayReplaceFile())
        settings.save(s.SettingsPath);
}

void ToggleSound(bool boxTicked)
{
    AppState& s = appState();
    ui().beep(platform::beep::Default);
    s.SoundOn = 1;
    s.SoundText = SoundOnText;
    // An unticked box overrides the values just set. The file learns of the change only in
    // ExitProgram.
    if (!boxTicked) {
        s.SoundOn = 0;
        s.SoundText = SoundOffText;
    }
}
