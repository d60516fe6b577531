// The data pass with its work overlapped: plain fixed records translated
// ahead by helper threads against the pass on its own, on random files of
// thousands of records (the same output files, the same end, counters,
// control-byte log and questions, and the input as it was); and an output
// larger than its buffer, written behind the pass, that fails half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "convert/datapass.h"
#include "platform/filesys.h"
#include "recordingdisplay.h"
#include "state/appstate.h"
#include "support/tempdir.h"

#include <sys/resource.h>

namespace {

constexpr unsigned Seed = 20261225;
const char* const InputName = "IN.DAT";

class AnsweringScreen : public platform::UserInterface {
public:
    std::vector<std::string> messages;
    bool escapeAtFirstPoll = false;
    int polls = 0;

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
    bool escapeDown() override { return ++polls == 1 && escapeAtFirstPoll; }
};

struct Case {
    ConversionSettings settings;
    std::string input;
    bool escape = false;
};

Case randomCase(std::mt19937& rng)
{
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Case c;
    ConversionSettings& s = c.settings;
    s.inputName = InputName;
    s.outFileName = "OUT.dat";
    s.recForm = RecordForm::Fix;
    s.recType = below(2) == 0 ? CharacterSet::Ebcdic : CharacterSet::Ansi;
    s.recLen = 1 + below(12);
    s.recEnd = below(2) == 0 ? RecordEnd::Yes : RecordEnd::No;
    const int records = below(6000);
    // No control bytes, a few, or many.
    const int controlPercent = std::vector<int>{0, 1, 30}[static_cast<std::size_t>(below(3))];
    for (int r = 0; r < records; ++r) {
        for (int k = 0; k < s.recLen; ++k) {
            const bool control = below(100 * s.recLen) < controlPercent;
            c.input += control ? static_cast<char>(below(32)) : static_cast<char>('A' + below(26));
        }
        if (s.recEnd == RecordEnd::Yes && s.recLen >= 2)
            c.input.replace(c.input.size() - 2, 2, "\r\n");
    }
    s.recCount = records;
    if (below(5) == 0) {  // a last record cut short
        c.input += std::string(static_cast<std::size_t>(below(s.recLen)), 'q');
        s.recCount += c.input.size() % static_cast<std::size_t>(s.recLen) != 0 ? 1 : 0;
    }
    if (below(3) == 0) {
        s.transName = Translation::Customer;
        std::shuffle(s.table.begin(), s.table.end(), rng);
    }
    if (below(4) == 0)
        s.splitCount = 1 + below(records + 1);
    s.hexLogOn = below(2) == 0;
    c.escape = below(10) == 0;
    return c;
}

// Files may not grow beyond limit bytes while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int);
};

struct Outcome {
    DataPassResult result;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    RecordingDisplay display;
};

// limit, when not 0: how large a file may grow while the pass runs.
Outcome runPass(const std::string& dir, const Case& c, int helpers, const std::string& older = "", rlim_t limit = 0)
{
    std::filesystem::create_directories(dir);
    const std::string previous = platform::currentDir();
    platform::setCurrentDir(dir);
    TempDir::writeTo(dir + "/" + InputName, c.input);
    if (!older.empty())
        TempDir::writeTo(dir + "/" + c.settings.outFileName, older);
    AnsweringScreen screen;
    screen.escapeAtFirstPoll = c.escape;
    platform::UserInterface* previousScreen = appState().UI;
    appState().UI = &screen;
    Outcome outcome;
    // The clock is looked at every 16 records and never finds the time come:
    // the records between go many at a time.
    outcome.display.interval = std::chrono::hours(1);
    ConversionSettings settings = c.settings;
    settings.helperThreads = helpers;
    {
        platform::ByteFile input;
        input.open(InputName);
        const std::optional<FileSizeLimit> sizeLimit = limit > 0 ? std::optional<FileSizeLimit>(limit) : std::nullopt;
        outcome.result = RunDataPass(settings, input, outcome.display);
    }
    appState().UI = previousScreen;
    platform::setCurrentDir(previous);
    outcome.messages = screen.messages;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        outcome.files[entry.path().filename().string()] = TempDir().read(entry.path().string());
    std::filesystem::remove_all(dir);
    return outcome;
}

class DataPassHelpers : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
    void TearDown() override { resetToStartValues(appState()); }

    TempDir dir;
};

TEST_F(DataPassHelpers, TranslatingAheadOnHelperThreadsWritesWhatThePassAloneWrites)
{
    std::mt19937 rng(Seed);
    for (int trial = 0; trial < 150; ++trial) {
        const Case c = randomCase(rng);
        const int helpers = 1 + trial % 3;
        const Outcome alone = runPass(dir.file("alone"), c, 0);
        const Outcome helped = runPass(dir.file("helped"), c, helpers);
        const ConversionSettings& s = c.settings;
        SCOPED_TRACE("recLen " + std::to_string(s.recLen) + " records " + std::to_string(s.recCount) + " recEnd " +
                     std::to_string(s.recEnd == RecordEnd::Yes) + " split " + std::to_string(s.splitCount) +
                     " hexlog " + std::to_string(s.hexLogOn) + " escape " + std::to_string(c.escape) + ", " +
                     std::to_string(helpers) + " helpers");
        ASSERT_EQ(helped.files, alone.files);
        EXPECT_EQ(helped.files.at(InputName), c.input);
        EXPECT_EQ(helped.result.end, alone.result.end);
        EXPECT_EQ(helped.result.lastName, alone.result.lastName);
        EXPECT_EQ(helped.result.run.runNo, alone.result.run.runNo);
        EXPECT_EQ(helped.result.run.ctrlCount, alone.result.run.ctrlCount);
        EXPECT_EQ(helped.result.run.codeCounts, alone.result.run.codeCounts);
        EXPECT_EQ(helped.result.run.ctrlText, alone.result.run.ctrlText);
        EXPECT_EQ(helped.messages, alone.messages);
        EXPECT_EQ(helped.display.log, alone.display.log);
        EXPECT_EQ(helped.display.ctrlText, alone.display.ctrlText);
        EXPECT_EQ(helped.display.counter, alone.display.counter);
        EXPECT_EQ(helped.display.progress, alone.display.progress);
        EXPECT_EQ(helped.display.outputNames, alone.display.outputNames);
    }
}

TEST_F(DataPassHelpers, AnOutputOfManyBuffersIsWholeOrKeepsTheOldFile)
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
        const std::string record(100, static_cast<char>('A' + r % 26));
        c.input += record;
        expected += record + "\r\n";
    }
    for (const int helpers : {0, 2}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        const Outcome whole = runPass(dir.file("whole"), c, helpers, "old");
        EXPECT_EQ(whole.result.end, PassEnd::Finished);
        EXPECT_EQ(whole.files.size(), 2u);
        EXPECT_TRUE(whole.files.at("OUT.dat") == expected);

        // The second buffer, written behind the pass, does not fit.
        const Outcome failed = runPass(dir.file("failed"), c, helpers, "old", 1500000);
        EXPECT_EQ(failed.result.end, PassEnd::Failed);
        EXPECT_EQ(failed.files.size(), 2u);
        EXPECT_TRUE(failed.files.at(InputName) == c.input);
        EXPECT_EQ(failed.files.at("OUT.dat"), "old");
        ASSERT_FALSE(failed.messages.empty());
        EXPECT_EQ(failed.messages.back(), "Schreiben von `OUT.dat´ gescheitert: Datei zu groß! Konvertierung abgebrochen.");
    }
}

} // namespace
