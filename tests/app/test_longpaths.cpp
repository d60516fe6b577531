// The machine's own paths are kept whole, however long a home directory is.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/forms/tmainform.h"
#include "app/startup.h"
#include "platform/filesys.h"
#include "platform/scopedenv.h"
#include "platform/shortdate.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "viewers/forms/tlogform.h"

namespace {

// Names only, files and subdirectories alike, without descending. Sorted because
// directory_iterator gives no fixed order.
std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes one state through start, open and exit: InitState fixes the paths, opening the file moves
// WorkDir, and after the exit the settings on disk are compared as a whole.
TEST(LongPaths, HomeOf200CharactersStartsOpensAFileAndExitsWithTheSettingsInPlace)
{
    // InitState changes the process's current directory, so the old one is kept to be restored at
    // the end.
    const std::string oldDir = platform::currentDir();
    resetToStartValues(appState());
    const TempDir start;
    start.write("customer.con", std::string(256, 'x'));
    const TempDir base;
    std::string home = base.path() + "/";
    // Pads to exactly 200: a base path of 40 characters with its slash gets 160 more. The base
    // must not be longer than 200, as the unsigned difference would wrap.
    home += std::string(200 - home.size(), 'h');
    ASSERT_EQ(home.size(), 200u);
    std::filesystem::create_directories(home);
    const ScopedEnv homeVariable("HOME", home.c_str());
    // A set XDG_CONFIG_HOME would take precedence over HOME/.config, where winDir is expected.
    const ScopedEnv configVariable("XDG_CONFIG_HOME", nullptr);
    const TempDir data;
    // Thirty records of 78 letters with CR LF, 80 bytes each and 2400 in all.
    std::string records;
    for (int i = 0; i < 30; ++i)
        records += std::string(78, static_cast<char>('a' + i % 26)) + "\r\n";
    const std::string dataFile = data.write("KUNDEN.DAT", records);
    const std::string winDir = home + "/.config/zandor";

    platform::setCurrentDir(start.path());
    ScriptedDialogs dialogs;
    InitState();
    EXPECT_EQ(appState().WinDir, winDir);
    EXPECT_EQ(appState().SettingsPath, winDir + "/workset.ini");
    EXPECT_EQ(platform::currentDir(), winDir);

    int status = -1;
    {
        TMainForm form;
        toolkit::windows().LogForm = new TLogForm(&form);
        form.show();
        EXPECT_EQ(appState().WorkDir, start.path());

        // The answer has to be scripted before the click that asks for the file.
        dialogs.expectOpenFile("Zandor v1.5d", dataFile);
        form.findChild<QPushButton*>("Openbt")->click();
        dialogs.verify();
        EXPECT_EQ(appState().DataOpen, 1);
        EXPECT_EQ(appState().WorkDir, data.path());

        // Exit from inside the message loop, as the button ends a real run; a
        // failed exit leaves the window open and ends the loop with 1 instead.
        QTimer::singleShot(0, &form, [&form] {
            form.findChild<QPushButton*>("ExitBt")->click();
            if (form.isVisible())
                QApplication::exit(1);
        });
        // Runs the queued click, which needs a running event loop; a normal quit returns 0, the
        // lambda's failure path 1.
        status = QApplication::exec();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(appState().DataOpen, 0);

    // The settings are where they belong, and nowhere else.
    EXPECT_EQ(entries(winDir), std::vector<std::string>{"workset.ini"});
    // WORKDIR names the data file's directory, not the start directory, because opening the file
    // moved it.
    EXPECT_EQ(base.read(winDir + "/workset.ini"),
              "[WORKDIR]\r\n" + data.path() + "\r\n[WINDIR]\r\n" + winDir + "\r\n[LASTUSE]\r\n" +
                  platform::shortDate() + "\r\n[SOUND]\r\nSOUND ON\r\n");
    platform::setCurrentDir(oldDir);
    resetToStartValues(appState());
}

} // namespace
