/*
 * Runs the program's start and exit against a settings file in temporary directories and checks
 * how that file is read, created, repaired and written back. InitState() takes the current
 * directory as start directory and moves to the settings directory; the first show of TMainForm
 * then reads the settings, and leaving through ExitCommand() or its button writes them. A test
 * therefore prepares its file before the form is shown and queues an expected message before the
 * step that raises it. Paths, the sound switch and the working directory are passed along in
 * appState(), which the fixture resets around each test.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "state/appstate.h"
#include "app/forms/tmainform.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/filesys.h"
#include "platform/shortdate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

using platform::MsgDlgType;

// A start directory with customer.con, a Windows directory, and the current
// directory put back afterwards.
class StartupTest : public ::testing::Test {
protected:
    // The environment variable and the current directory must be set before a test calls
    // InitState(), which derives its paths from them. The customer.con file is put there because
    // its absence is reported.
    void SetUp() override
    {
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        m_start.write("customer.con", std::string(256, 'x'));
        setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
        platform::setCurrentDir(m_start.path());
    }
    // Goes back to the old directory before the temporary ones are destroyed with the members.
    void TearDown() override
    {
        platform::setCurrentDir(m_oldDir);
        unsetenv("XDG_CONFIG_HOME");
        resetToStartValues(appState());
    }
    // The directory that the program calls its Windows directory. SetUp does not create it, so a
    // test without writeSettings() begins without it.
    [[nodiscard]] std::string winDir() const { return m_config.path() + "/zandor"; }
    // Must run before the form is first shown, as the settings are read then.
    void writeSettings(const std::string& text) const
    {
        std::filesystem::create_directories(winDir());
        TempDir::writeTo(winDir() + "/workset.ini", text);
    }
    [[nodiscard]] std::string settingsText() const { return m_config.read(winDir() + "/workset.ini"); }

    TempDir m_start;
    TempDir m_config;
    TempDir m_data;
    std::string m_oldDir;
};

TEST_F(StartupTest, InitStateTakesTheStartDirectoryAndGoesToTheWindowsDirectory)
{
    ScriptedDialogs dialogs;
    InitState();
    const AppState& s = appState();
    EXPECT_EQ(s.StartDir, m_start.path());
    EXPECT_EQ(s.WinDir, winDir());
    EXPECT_EQ(s.SettingsPath, winDir() + "/workset.ini");
    EXPECT_EQ(platform::currentDir(), winDir());
    // InitState() leaves the working directory empty; it is filled when the main form is shown.
    EXPECT_TRUE(s.WorkDir.empty());
}

TEST_F(StartupTest, MissingCustomerTableIsReportedAndStartGoesOn)
{
    // Removes the table that SetUp wrote, so only this file is missing from an otherwise normal
    // start.
    platform::deleteFile(m_start.file("customer.con"));
    ScriptedDialogs dialogs;
    dialogs.expectMessageBox("Arbeitsverz. falsch! ", "ERROR");
    InitState();
    EXPECT_EQ(appState().WinDir, winDir());
}

TEST_F(StartupTest, WindowsDirectoryThatCannotBeCreated)
{
    // A file where the settings directory should go: it cannot be created.
    const std::string blocked = m_config.write("blocked", "x");
    // Replaces the path from SetUp. The variable now names a plain file, and no directory can be
    // created beneath it.
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    ScriptedDialogs dialogs;
    dialogs.expectMessageDialog("Windowsverzeichnis nicht gefunden!", MsgDlgType::Warning);
    InitState();
    // When the change of directory fails, the process stays where it was started.
    EXPECT_EQ(platform::currentDir(), m_start.path());

    // The first show cannot create the settings file either: said once, the program goes on.
    TMainForm form;
    dialogs.expectMessageDialog("", MsgDlgType::Warning);
    // Forgets the text of the first warning, so lastText can only come from the dialogs of the
    // show.
    dialogs.lastText.clear();
    form.show();
    dialogs.verify();
    EXPECT_EQ(appState().WorkDir, m_start.path());
}

TEST_F(StartupTest, MarkersInAnotherOrderAndSoundOff)
{
    // Each value is the line after its marker, so the sections may come in any order. The stored
    // WINDIR value is not a usable path and does not disturb the start.
    writeSettings("[SOUND]\r\nSOUND OFF\r\n[WORKDIR]\r\n" + m_data.path() + "\r\n[WINDIR]\r\nX\r\n[LASTUSE]\r\n1.1.99\r\n");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    EXPECT_EQ(appState().WorkDir, m_data.path());
    EXPECT_EQ(platform::currentDir(), m_data.path());
    EXPECT_EQ(appState().SoundOn, 0);
    EXPECT_FALSE(form.findChild<QCheckBox*>("MFBox1")->isChecked());
    EXPECT_EQ(appState().SoundText, "SOUND OFF");
}

TEST_F(StartupTest, LowerCaseSoundOnSwitchesSoundOffThroughTheBox)
{
    writeSettings("[WORKDIR]\r\n" + m_data.path() + "\r\n[WINDIR]\r\nX\r\n[LASTUSE]\r\nY\r\n[SOUND]\r\nsound on\r\n");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    // Only the exact spelling SOUND ON keeps the sound on; the same words in small letters count
    // as off.
    EXPECT_EQ(appState().SoundOn, 0);
    EXPECT_EQ(appState().SoundText, "SOUND OFF");
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default});
}

TEST_F(StartupTest, StaleWorkingDirectoryIsReportedAndWrittenBack)
{
    const std::string stale = m_data.path() + "/gone";
    writeSettings("[WORKDIR]\r\n" + stale + "\r\n[WINDIR]\r\nX\r\n[LASTUSE]\r\nY\r\n[SOUND]\r\nSOUND ON\r\n");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    dialogs.expectMessageDialog("Kann Verzeichnis nicht finden!", MsgDlgType::Warning);
    form.show();
    // The directory cannot be entered, so the process stays where InitState() had put it.
    EXPECT_EQ(platform::currentDir(), winDir());
    EXPECT_EQ(appState().SoundOn, 1);
    EXPECT_TRUE(form.findChild<QCheckBox*>("MFBox1")->isChecked());

    form.ExitCommand();
    // The path from the file is kept even though it is missing at the moment, and exit writes it
    // back instead of a substitute.
    EXPECT_NE(settingsText().find("[WORKDIR]\r\n" + stale + "\r\n"), std::string::npos);
}

TEST_F(StartupTest, ExitReplacesOnlyTheFourValueLines)
{
    // The comment line, "keep me" and the [OTHER] section belong to none of the four values. They
    // check that writing keeps foreign lines and the order of the sections.
    writeSettings("; Zandor\r\n[LASTUSE]\r\nold date\r\nkeep me\r\n[SOUND]\r\nSOUND ON\r\n[WINDIR]\r\nC:\\WINDOWS\r\n"
                  "[WORKDIR]\r\n" + m_data.path() + "\r\n[OTHER]\r\nvalue\r\n");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    form.findChild<QCheckBox*>("MFBox1")->click();  // sound off
    form.ExitCommand();
    // Only the line directly after a known marker changes: the old date becomes today's and
    // C:\WINDOWS becomes the real directory, while "keep me" one line further down stays.
    EXPECT_EQ(settingsText(), "; Zandor\r\n[LASTUSE]\r\n" + platform::shortDate() +
                                  "\r\nkeep me\r\n[SOUND]\r\nSOUND OFF\r\n[WINDIR]\r\n" + winDir() +
                                  "\r\n[WORKDIR]\r\n" + m_data.path() + "\r\n[OTHER]\r\nvalue\r\n");
    EXPECT_EQ(dialogs.beeps.back(), platform::beep::CriticalStop);
}

TEST_F(StartupTest, MissingSettingsFileIsCreatedWithDefaults)
{
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    // Read before any exit, so the file must have been created by the show itself.
    EXPECT_EQ(settingsText(), "[WORKDIR]\r\n" + m_start.path() + "\r\n[WINDIR]\r\n" + winDir() +
                                  "\r\n[LASTUSE]\r\n" + platform::shortDate() + "\r\n[SOUND]\r\nSOUND ON\r\n");
    EXPECT_EQ(appState().WorkDir, m_start.path());
    EXPECT_EQ(appState().SoundOn, 1);
}

TEST_F(StartupTest, BinarySettingsFileIsKeptAsideAndTheDefaultsTakeItsPlace)
{
    // The length is given because the zero byte would otherwise end the text: 9 characters of the
    // marker and 4 bytes after it make 13.
    const std::string binary("[WORKDIR]\0\x01\x02\xff", 13);
    writeSettings(binary);
    // A file set aside earlier is already there; it must give way to the new one and not block the
    // move.
    TempDir::writeTo(winDir() + "/workset.ini.bad", "an older one");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    dialogs.expectMessageDialog("", MsgDlgType::Warning);
    form.show();
    dialogs.verify();
    EXPECT_NE(dialogs.lastText.find("Einstellungen nicht lesbar, es gelten die Vorgaben."), std::string::npos);
    EXPECT_NE(dialogs.lastText.find("Die alte Datei ist jetzt " + winDir() + "/workset.ini.bad."), std::string::npos)
        << dialogs.lastText;
    EXPECT_EQ(appState().WorkDir, m_start.path());
    EXPECT_EQ(platform::currentDir(), m_start.path());

    // The user's file is kept byte for byte; the fresh one is there at once.
    EXPECT_EQ(m_config.read(winDir() + "/workset.ini.bad"), binary);
    EXPECT_EQ(settingsText(), "[WORKDIR]\r\n" + m_start.path() + "\r\n[WINDIR]\r\n" + winDir() +
                                  "\r\n[LASTUSE]\r\n" + platform::shortDate() + "\r\n[SOUND]\r\nSOUND ON\r\n");
    form.ExitCommand();
    // Exit writes the fresh settings file only, and the copy set aside stays as it was.
    EXPECT_EQ(m_config.read(winDir() + "/workset.ini.bad"), binary);
}

TEST_F(StartupTest, SettingsWithoutWorkingDirectoryStartInTheStartDirectory)
{
    writeSettings("[WINDIR]\r\nX\r\n[LASTUSE]\r\nY\r\n[SOUND]\r\nSOUND ON\r\n");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    EXPECT_EQ(appState().WorkDir, m_start.path());
    EXPECT_EQ(platform::currentDir(), m_start.path());

    form.ExitCommand();
    // The three sections that exist are updated in place. The missing [WORKDIR] is added at the
    // end with the start directory, which served as the default.
    EXPECT_EQ(settingsText(), "[WINDIR]\r\n" + winDir() + "\r\n[LASTUSE]\r\n" + platform::shortDate() +
                                  "\r\n[SOUND]\r\nSOUND ON\r\n[WORKDIR]\r\n" + m_start.path() + "\r\n");
}

TEST_F(StartupTest, LinkedSettingsFileIsWrittenThroughAndKeepsItsPermissions)
{
    namespace fs = std::filesystem;
    const TempDir elsewhere;
    const std::string target = elsewhere.write("mine.ini", "[WORKDIR]\r\n" + m_data.path() +
                                                                "\r\n[WINDIR]\r\nX\r\n[LASTUSE]\r\nY\r\n[SOUND]\r\nSOUND ON\r\n");
    // Narrow permissions that differ from what a newly created file commonly gets, so a replaced
    // file would be noticed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(winDir());
    fs::create_symlink(target, winDir() + "/workset.ini");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    EXPECT_EQ(appState().WorkDir, m_data.path());
    form.findChild<QCheckBox*>("MFBox1")->click();  // sound off
    form.ExitCommand();

    // Writing a new file and renaming it over this path would have turned the link into a plain
    // file.
    EXPECT_TRUE(fs::is_symlink(winDir() + "/workset.ini"));
    EXPECT_EQ(elsewhere.read(target), "[WORKDIR]\r\n" + m_data.path() + "\r\n[WINDIR]\r\n" + winDir() +
                                          "\r\n[LASTUSE]\r\n" + platform::shortDate() + "\r\n[SOUND]\r\nSOUND OFF\r\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StartupTest, ALoneCarriageReturnIsPartOfItsLine)
{
    // Only the line feed ends a line, so "note", the carriage return and "with a CR" stay
    // together. The file also lacks [WINDIR] and [LASTUSE], which exit adds behind the existing
    // sections in that order.
    writeSettings("[WORKDIR]\r\n" + m_data.path() + "\r\nnote\rwith a CR\r\n[SOUND]\r\nSOUND ON\r\n");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    form.ExitCommand();
    EXPECT_EQ(settingsText(), "[WORKDIR]\r\n" + m_data.path() + "\r\nnote\rwith a CR\r\n[SOUND]\r\nSOUND ON\r\n"
                              "[WINDIR]\r\n" + winDir() + "\r\n[LASTUSE]\r\n" + platform::shortDate() + "\r\n");
}

TEST_F(StartupTest, DirectoryInThePlaceOfTheSettingsFileIsSaidOnceAndExitStillCloses)
{
    // A directory with the file's name can be neither read nor written as a file.
    std::filesystem::create_directories(winDir() + "/workset.ini");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    dialogs.expectMessageDialog("", MsgDlgType::Warning);
    form.show();
    dialogs.verify();
    EXPECT_NE(dialogs.lastText.find("Sie werden beim Beenden nicht gespeichert."), std::string::npos)
        << dialogs.lastText;
    EXPECT_EQ(appState().WorkDir, m_start.path());

    // No dialog is queued for this click: the user was told at the start that nothing will be
    // saved, so exit neither repeats the message nor stays open.
    form.findChild<QPushButton*>("ExitBt")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(std::filesystem::is_directory(winDir() + "/workset.ini"));
}

TEST_F(StartupTest, FailedSettingsWriteIsReportedAndTheProgramGoesOn)
{
    writeSettings("[WORKDIR]\r\n" + m_data.path() + "\r\n[WINDIR]\r\nX\r\n[LASTUSE]\r\nY\r\n[SOUND]\r\nSOUND ON\r\n");
    ScriptedDialogs dialogs;
    InitState();
    TMainForm form;
    form.show();
    // The settings directory disappears under a file of the same name: nothing can be written.
    std::filesystem::remove_all(winDir());
    TempDir::writeTo(winDir(), "not a directory");
    // Queued only after the show, because the settings were read without trouble and the error
    // belongs to the exit.
    dialogs.expectMessageDialog("", MsgDlgType::Error);
    form.findChild<QPushButton*>("ExitBt")->click();
    dialogs.verify();
    EXPECT_NE(dialogs.lastText.find("E/A-Fehler: "), std::string::npos);
    // Here the user has not been warned before, so the window stays open after the failed write
    // instead of losing the settings silently.
    EXPECT_TRUE(form.isVisible());
}

} // namespace
