// The data pass with several threads writing fixed records into their places
// in the output, on random small files and settings, against the same pass
// record by record: the same files byte for byte, the same messages, the
// same end and counters, the same control-code log and the same display
// steps, also when Escape stops it, a file is declined or the output cannot
// grow. Settings whose records have no known place stay record by record.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <algorithm>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "convert/datapass.h"
#include "platform/filesys.h"
#include "recordingdisplay.h"
#include "state/appstate.h"
#include "support/tempdir.h"
#include "support/filesizelimit.h"

namespace {

constexpr unsigned Seed = 20261225;
constexpr int Cases = 600;
const char* const InputName = "IN.DAT";

// Answers Yes but to the overwrite question when told; Escape is down at one poll.
class ScriptedScreen : public platform::UserInterface {
public:
    std::vector<std::string> messages;
    bool declineOverwrite = false;
    int escapeAtPoll = 0;
    int polls = 0;

    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override
    {
        messages.push_back(text);
    }
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType, platform::MsgButtons) override
    {
        messages.push_back(text);
        if (declineOverwrite && text.starts_with("Datei existent! Überschreiben?"))
            return platform::MsgResult::No;
        return platform::MsgResult::Yes;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& value) override { return value; }
    void beep(int) override {}
    bool escapeDown() override { return ++polls == escapeAtPoll; }
};

struct Case {
    ConversionSettings settings;
    std::string input;
    std::map<std::string, std::string> older;  // files there before the run
    int escapeAtPoll = 0;
    bool declineOverwrite = false;
    bool longInterval = false;  // the clock is looked at every 16 records only
    rlim_t sizeLimit = 0;       // when not 0, how large a file may grow
    bool placeable = true;      // whether the records have a known place
};

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return below(100) < percent; }

    std::string text(int length)
    {
        // Control bytes and a zero byte among them, for the log and the blanks.
        static const std::string alphabet = std::string("abcXYZ019 ;\r\n\x01\x1f\xe4\x80") + '\0';
        std::string t;
        for (int k = 0; k < length; ++k)
            t += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        return t;
    }

    Case make()
    {
        Case c;
        ConversionSettings& s = c.settings;
        const CharacterSet sets[] = {CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic};
        s.recType = sets[below(3)];
        s.recForm = RecordForm::Fix;
        s.recLen = 1 + below(10);
        s.recEnd = chance(50) ? RecordEnd::Yes : RecordEnd::No;
        const int records = below(60);
        c.input = text(records * s.recLen + (chance(20) ? below(s.recLen) : 0));
        s.recCount = (static_cast<std::int64_t>(c.input.size()) + s.recLen - 1) / s.recLen;
        if (chance(10))
            s.recCount += 1 + below(3);  // the file shrank after it was counted
        s.inputName = InputName;
        s.outFileName = chance(50) ? "OUT.dat" : "KNDEN01c.dat";
        if (chance(50)) {
            s.transName = chance(50) ? Translation::EbcToAns : Translation::Customer;
            s.table = ConversionSettings::identityTable();
            std::shuffle(s.table.begin(), s.table.end(), m_rng);
        }
        if (chance(30)) {
            s.runNoOn = true;
            const std::int64_t starts[] = {0, 1, 9999990, std::int64_t{1} << 40};
            s.runNoStart = starts[below(4)];
        }
        if (chance(25))
            s.splitCount = 1 + below(records + 1);
        s.hexLogOn = chance(60);
        s.placedThreads = static_cast<std::size_t>(2 + below(4));
        s.placedBlockBytes = static_cast<std::size_t>(1 + below(48));
        otherOptions(c);
        c.longInterval = chance(50);
        if (chance(15))
            c.escapeAtPoll = 1 + below(records + 2);
        if (chance(20))
            c.older[s.outFileName] = "older";
        c.declineOverwrite = chance(20);
        if (chance(10))
            c.sizeLimit = static_cast<rlim_t>(below(static_cast<int>(c.input.size()) + 2));
        return c;
    }

private:
    // Now and then something that gives records no known place.
    void otherOptions(Case& c)
    {
        ConversionSettings& s = c.settings;
        if (!chance(20))
            return;
        c.placeable = false;
        switch (below(4)) {
        case 0:
            s.insertion.mode = chance(50) ? InsertMode::Prefix : InsertMode::Suffix;
            s.insertion.text = "ab";
            break;
        case 1:
            s.selection.partOn = true;
            s.selection.partStart = 2;
            s.selection.partStop = 5;
            break;
        case 2:
            s.keepRanges.push_back({1, 2});
            break;
        default:
            s.selection.avOn = true;
            s.selection.avCount = 3;
        }
    }

    std::mt19937 m_rng;
};

struct Outcome {
    PassResult result;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    RecordingDisplay display;
};

Outcome runPass(const std::string& dir, const Case& c, std::size_t threads)
{
    std::filesystem::create_directories(dir);
    const std::string previous = platform::currentDir();
    platform::setCurrentDir(dir);
    TempDir::writeTo(dir + "/" + InputName, c.input);
    for (const auto& [name, bytes] : c.older)
        TempDir::writeTo(dir + "/" + name, bytes);
    ScriptedScreen screen;
    screen.declineOverwrite = c.declineOverwrite;
    screen.escapeAtPoll = c.escapeAtPoll;
    platform::UserInterface* previousScreen = appState().UI;
    appState().UI = &screen;
    Outcome outcome;
    outcome.display.interval = c.longInterval ? std::chrono::hours(1) : std::chrono::milliseconds(0);
    ConversionSettings settings = c.settings;
    settings.placedThreads = threads;
    {
        platform::ByteFile input;
        input.open(InputName);
        const std::optional<FileSizeLimit> limit =
            c.sizeLimit > 0 ? std::optional<FileSizeLimit>(c.sizeLimit) : std::nullopt;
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

std::string describe(const Case& c)
{
    const ConversionSettings& s = c.settings;
    return "recLen " + std::to_string(s.recLen) + (s.recEnd == RecordEnd::Yes ? " own line end" : "") +
           " records " + std::to_string(s.recCount) + " bytes " + std::to_string(c.input.size()) + " runNo " +
           std::to_string(s.runNoOn) + " split " + std::to_string(s.splitCount) + " threads " +
           std::to_string(s.placedThreads) + " block " + std::to_string(s.placedBlockBytes) + " escape at " +
           std::to_string(c.escapeAtPoll) + " decline " + std::to_string(c.declineOverwrite) + " limit " +
           std::to_string(c.sizeLimit) + (c.placeable ? "" : " (no known place)");
}

void expectSameRun(const RunState& placed, const RunState& serial)
{
    EXPECT_EQ(placed.runNo, serial.runNo);
    EXPECT_EQ(placed.recordNo, serial.recordNo);
    EXPECT_EQ(placed.recSelected, serial.recSelected);
    EXPECT_EQ(placed.recCount, serial.recCount);
    EXPECT_EQ(placed.splitNo, serial.splitNo);
    EXPECT_EQ(placed.progressX, serial.progressX);
    EXPECT_EQ(placed.ctrlCount, serial.ctrlCount);
    EXPECT_EQ(placed.codeCounts, serial.codeCounts);
    EXPECT_EQ(placed.ctrlText, serial.ctrlText);
}

void expectSameDisplay(const RecordingDisplay& placed, const RecordingDisplay& serial)
{
    EXPECT_EQ(placed.outputNames, serial.outputNames);
    EXPECT_EQ(placed.ctrlText, serial.ctrlText);
    EXPECT_EQ(placed.counter, serial.counter);
    EXPECT_EQ(placed.pens, serial.pens);
    EXPECT_EQ(placed.progress, serial.progress);
    EXPECT_EQ(placed.refreshes, serial.refreshes);
    EXPECT_EQ(placed.timerStops, serial.timerStops);
    EXPECT_EQ(placed.stops, serial.stops);
    EXPECT_EQ(placed.written, serial.written);
    EXPECT_EQ(placed.log, serial.log);
}

class PlacedDataPass : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
    void TearDown() override { resetToStartValues(appState()); }

    TempDir dir;
};

TEST_F(PlacedDataPass, GivesWhatTheRecordByRecordPassGives)
{
    Generator generator(Seed);
    int placedRuns = 0;
    for (int k = 0; k < Cases; ++k) {
        const Case c = generator.make();
        SCOPED_TRACE("seed " + std::to_string(Seed) + ", case " + std::to_string(k) + ": " + describe(c));
        const Outcome serial = runPass(dir.file("serial"), c, 1);
        const Outcome placed = runPass(dir.file("placed"), c, c.settings.placedThreads);

        ASSERT_EQ(placed.files, serial.files);
        EXPECT_EQ(serial.result.threads, 1u);
        if (!c.placeable) {
            EXPECT_EQ(placed.result.threads, 1u);
        }
        placedRuns += placed.result.threads > 1 ? 1 : 0;
        if (c.sizeLimit > 0 && (serial.result.end == PassEnd::Failed || placed.result.end == PassEnd::Failed)) {
            // The threads write as they go, the serial pass a buffer at a
            // time: a write that fails may fail before a missing record or
            // Escape ends the other run, but neither finishes and both leave
            // the same files.
            EXPECT_NE(serial.result.end, PassEnd::Finished);
            EXPECT_NE(placed.result.end, PassEnd::Finished);
            continue;
        }
        EXPECT_EQ(placed.result.end, serial.result.end);
        ASSERT_EQ(placed.messages, serial.messages);
        EXPECT_EQ(placed.result.lastName, serial.result.lastName);
        EXPECT_EQ(placed.result.shortRecord, serial.result.shortRecord);
        expectSameRun(placed.result.run, serial.result.run);
        expectSameDisplay(placed.display, serial.display);
    }
    // The property is about the threads' way: most runs must have taken it.
    EXPECT_GT(placedRuns, Cases / 2);
}

// A fixed file large enough for threads without being told: the output is
// the serial pass's, written by more than one thread and no more than four.
TEST_F(PlacedDataPass, ALargeFileTakesAFewThreadsOfItsOwn)
{
    Case c;
    ConversionSettings& s = c.settings;
    s.inputName = InputName;
    s.outFileName = "OUT.dat";
    s.recForm = RecordForm::Fix;
    s.recEnd = RecordEnd::No;
    s.recLen = 80;
    s.hexLogOn = true;
    Generator generator(Seed + 1);
    const std::string block = generator.text(80 * 1000);
    for (int k = 0; k < 120; ++k)
        c.input += block;
    c.input += "short";
    s.recCount = static_cast<std::int64_t>(c.input.size() + 79) / 80;
    s.placedThreads = 0;
    const Outcome serial = runPass(dir.file("serial"), c, 1);
    const Outcome placed = runPass(dir.file("placed"), c, 0);
    EXPECT_TRUE(placed.files == serial.files);
    EXPECT_EQ(placed.messages, serial.messages);
    expectSameRun(placed.result.run, serial.result.run);
    EXPECT_EQ(placed.display.log, serial.display.log);
    EXPECT_EQ(placed.result.shortRecord, 5u);
    if (std::thread::hardware_concurrency() >= 3) {
        EXPECT_GT(placed.result.threads, 1u);
        EXPECT_LE(placed.result.threads, 4u);
    }
}

} // namespace
