// The sound player: what it plays, from where, and when it stays silent.
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/forms/soundplayer.h"
#include "state/appstate.h"
#include "support/recordingsound.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state is shared by the whole process, so it is reset before and after each test;
        // otherwise the sound switch or the directory of one test would reach the next.
        resetToStartValues(appState());
        appState().StartDir = dir.path();
        // Four bytes are enough, since the tests check which path is handed to the output and not
        // what the file holds.
        dir.write("echolot.wav", "RIFF");
    }
    void TearDown() override { resetToStartValues(appState()); }

    TempDir dir;
    ScriptedDialogs dialogs;
    SoundPlayer player;
};

TEST_F(SoundPlayerTest, PlaysTheFileFromTheStartDirectoryOnlyWhileSoundIsOn)
{
    const auto played = RecordingSound::install(player);
    appState().SoundOn = 0;
    player.PlaySoundFile("echolot.wav");
    EXPECT_TRUE(played->empty());

    appState().SoundOn = 1;
    player.PlaySoundFile("echolot.wav");
    // One entry, with the full path below StartDir, also shows that the call made with sound off
    // was not kept for later.
    EXPECT_EQ(*played, std::vector<std::string>{dir.file("echolot.wav")});
    EXPECT_TRUE(dialogs.beeps.empty());
}

TEST_F(SoundPlayerTest, AMissingFileGivesTheDefaultBeepInstead)
{
    const auto played = RecordingSound::install(player);
    appState().SoundOn = 1;
    player.PlaySoundFile("20th.wav");
    EXPECT_TRUE(played->empty());
    EXPECT_EQ(dialogs.beeps, std::vector<int>{platform::beep::Default});

    appState().SoundOn = 0;
    player.PlaySoundFile("20th.wav");
    // The count is still 1, from the call with sound on: the switch silences the replacement beep
    // as well as the sound.
    EXPECT_EQ(dialogs.beeps.size(), 1u);
}

TEST_F(SoundPlayerTest, WithoutASoundOutputItStaysSilent)
{
    appState().SoundOn = 1;
    // No output is installed in this test. Even the missing file gives no beep then, unlike in the
    // test above, where an output was there.
    EXPECT_FALSE(player.Loaded());
    player.PlaySoundFile("echolot.wav");
    player.PlaySoundFile("missing.wav");
    EXPECT_TRUE(dialogs.beeps.empty());
}

// Whether this machine has sound or not, looking for it shows nothing and
// writes nothing on the console.
TEST_F(SoundPlayerTest, LookingForTheSoundOutputSaysNothing)
{
    // Qt takes a plain function pointer as handler, so the lambda can capture nothing and the
    // counter has to be static. It is set to 0 by hand because a static keeps its value when the
    // test is repeated.
    static int messages = 0;
    messages = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++messages; });
    player.LoadSoundRoutine();
    appState().SoundOn = 1;
    player.PlaySoundFile("echolot.wav");
    // The earlier handler goes back before the check, so that the counting one does not outlive
    // this test.
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, 0);
}

} // namespace
