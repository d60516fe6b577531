// The data pass with its output written behind it: an output of many
// buffers is whole, and one that fails half-way keeps the older file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert/forms/rundialogobserver.h"
#include "convert/datapass.h"
#include "platform/filesys.h"
#include "recordingdisplay.h"
#include "state/appstate.h"
#include "support/tempdir.h"
#include "support/filesizelimit.h"

#include <sys/resource.h>

namespace {

const char* const InputName = "IN.DAT";

// Nothing here waits for a user: questions are answered Yes, input boxes give back the value
// offered and Escape is never down. Texts of both kinds of box go into one list in the order
// shown, so its last entry is the last text of the run.
class AnsweringScreen : public platform::UserInterface {
public:
    std::vector<std::string> messages;

    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override
    {
        messages.push_back(text);
    }
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType, platform::MsgButtons) override
    {
        messages.push_back(text);
        return platform::MsgResult::Yes;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& value) override { return value; }
    void beep(int) override {}
    bool escapeDown() override { return false; }
};

struct Case {
    ConversionSettings settings;
    std::string input;
};

struct Outcome {
    PassResult result;
    // File name to whole content of what lay in the directory after the pass, the input among
    // them.
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    RecordingDisplay display;
};

// limit, when not 0: how large a file may grow while the pass runs.
Outcome runPass(const std::string& dir, const Case& c, const std::string& older = "", rlim_t limit = 0)
{
    std::filesystem::create_directories(dir);
    const std::string previous = platform::currentDir();
    // The settings carry bare file names, so the pass must run with dir as the current directory;
    // the former one is put back below.
    platform::setCurrentDir(dir);
    TempDir::writeTo(dir + "/" + InputName, c.input);
    if (!older.empty())
        TempDir::writeTo(dir + "/" + c.settings.outFileName, older);
    AnsweringScreen screen;
    platform::UserInterface* previousScreen = appState().UI;
    // The screen is a local object, so the global pointer must be set back before this function
    // returns.
    appState().UI = &screen;
    Outcome outcome;
    // The clock is looked at every 16 records and never finds the time come:
    // the records between go many at a time.
    outcome.display.interval = std::chrono::hours(1);
    const ConversionSettings& settings = c.settings;
    {
        // The block ends the life of the file object and of the size limit before the directory is
        // read and removed.
        platform::ByteFile input;
        input.open(InputName);
        // The limit starts only after the input is on disk. The input itself can be larger:
        // 4,000,000 bytes here against a limit of 1,500,000.
        const std::optional<FileSizeLimit> sizeLimit = limit > 0 ? std::optional<FileSizeLimit>(limit) : std::nullopt;
        outcome.result = RunOnDisplay(settings, input, outcome.display);
    }
    appState().UI = previousScreen;
    platform::setCurrentDir(previous);
    outcome.messages = screen.messages;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        outcome.files[entry.path().filename().string()] = TempDir().read(entry.path().string());
    std::filesystem::remove_all(dir);
    return outcome;
}

class DataPassWriteBehind : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
    void TearDown() override { resetToStartValues(appState()); }

    TempDir dir;
};

TEST_F(DataPassWriteBehind, AnOutputOfManyBuffersIsWholeOrKeepsTheOldFile)
{
    Case c;
    ConversionSettings& s = c.settings;
    s.inputName = InputName;
    s.outFileName = "OUT.dat";
    s.recForm = RecordForm::Fix;
    s.recEnd = RecordEnd::No;
    s.recLen = 100;
    s.recCount = 40000;
    std::string expected;
    for (int r = 0; r < s.recCount; ++r) {
        // Neighbouring records carry different letters, so records that change places show in the
        // comparison. In all 40000 records of 102 bytes make 4,080,000 bytes of output.
        const std::string record(100, static_cast<char>('A' + r % 26));
        c.input += record;
        expected += record + "\r\n";
    }
    {
        const Outcome whole = runPass(dir.file("whole"), c, "old");
        EXPECT_EQ(whole.result.end, PassEnd::Finished);
        // The input and the output; a work file left behind would be a third.
        EXPECT_EQ(whole.files.size(), 2u);
        // Compared inside EXPECT_TRUE, a mismatch does not print megabytes of text.
        EXPECT_TRUE(whole.files.at("OUT.dat") == expected);

        // The second buffer, written behind the pass, does not fit.
        const Outcome failed = runPass(dir.file("failed"), c, "old", 1500000);
        EXPECT_EQ(failed.result.end, PassEnd::Failed);
        EXPECT_EQ(failed.files.size(), 2u);
        EXPECT_TRUE(failed.files.at(InputName) == c.input);
        EXPECT_EQ(failed.files.at("OUT.dat"), "old");
        // back() on an empty list is undefined, so the test has to end here if no text came.
        ASSERT_FALSE(failed.messages.empty());
        EXPECT_EQ(failed.messages.back(), "Schreiben von `OUT.dat´ gescheitert: Datei zu groß! Konvertierung abgebrochen.");
    }
}

} // namespace
