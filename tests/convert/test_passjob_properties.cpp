// The data pass driven as a job, with an observer that answers at random:
// whatever it answers, no record is lost in a run that says it finished, an
// output that did not come to its end leaves no file and an older file of its
// name as it was, the input is never changed, and split files joined are the
// unsplit output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "convert/conversionsettings.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/passjob.h"
#include "platform/bytefile.h"
#include "support/tempdir.h"

namespace {

// Both names are relative and reach the temporary directory only because the fixture makes it the
// current one.
constexpr const char* InputName = "IN.DAT";
constexpr const char* OutputName = "OUTc.dat";

// Yes or No, and "go on" or "stop" before a record, as a coin falls.
class RandomObserver : public PassObserver {
public:
    // The observer has a generator of its own, so the number of questions a pass asks does not
    // shift the cases drawn for later rounds.
    explicit RandomObserver(unsigned seed) : m_random(seed) {}

    // Asks for a stop one time in eight, and only before a record; at other calls it goes on
    // without drawing a number.
    bool progress(const Progress& progress) override
    {
        EXPECT_LE(progress.recordsDone, progress.recordsInAll);
        return !progress.beforeRecord || m_random() % 8 != 0;
    }
    // Keeps the question but not the answer, so the test can tell that something was asked, not
    // what was replied.
    Answer ask(Question question, const std::string&) override
    {
        asked.push_back(question);
        return m_random() % 2 == 0 ? Answer::Yes : Answer::No;
    }
    void report(const Event& event) override { reported.push_back(event.kind); }
    [[nodiscard]] std::chrono::milliseconds progressInterval() const override { return std::chrono::milliseconds(0); }

    std::vector<Question> asked;
    std::vector<EventKind> reported;

private:
    std::mt19937 m_random;
};

// File names with their contents, taken after a run so that the test can strike off what it
// expects and see what is left over.
std::map<std::string, std::string> filesIn(const TempDir& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
    return files;
}

// A split of 0 means one unsplit output; otherwise it is the number of records per file.
struct Case {
    std::string input;
    std::size_t recLen = 1;
    std::int64_t split = 0;
    std::map<std::string, std::string> older;  // output files there before the run
};

// The input is a whole number of records, so no case has a short last one, but it may be empty.
// About a third of the bytes are control codes, zero bytes and line ends among them, which must
// not be taken for record boundaries.
Case randomCase(std::mt19937& random)
{
    Case c;
    c.recLen = 1 + random() % 6;
    const std::size_t records = random() % 12;
    for (std::size_t k = 0; k < records * c.recLen; ++k)
        c.input.push_back(static_cast<char>(random() % 3 == 0 ? random() % 32 : 'a' + random() % 26));
    if (random() % 2 == 0)
        c.split = 1 + static_cast<std::int64_t>(random() % 5);
    // Rounded up: 11 records split by 3 give (11 + 2) / 3 = 4 files. No records would give 0,
    // hence the lower bound of one file.
    const std::int64_t files = c.split > 0 ? std::max<std::int64_t>(1, (static_cast<std::int64_t>(records) + c.split - 1) / c.split) : 1;
    for (std::int64_t f = 1; f <= files; ++f) {
        // Numbered names apply only when there is more than one file. The test below names its
        // files by the same rule, and the two must stay in step or the older files would sit under
        // names it does not look at.
        if (random() % 2 == 0)
            c.older[c.split > 0 && files > 1 ? SplitFileName(OutputName, f) : OutputName] = "older " + std::to_string(f);
    }
    return c;
}

// What the pass makes of the records, as lines: each record as it is, then CR LF
// (no translation; a zero byte becomes a blank).
std::string modelLines(const std::string& input, std::size_t recLen, std::size_t first, std::size_t count)
{
    std::string lines;
    // Ends at count or at the end of the input, whichever comes first: with 11 records split by 3,
    // the fourth file starts at record 9 and gets just records 9 and 10.
    for (std::size_t r = first; r < first + count && (r + 1) * recLen <= input.size(); ++r) {
        std::string record = input.substr(r * recLen, recLen);
        std::replace(record.begin(), record.end(), '\0', ' ');
        lines += record + "\r\n";
    }
    return lines;
}

// Settings not named here keep their defaults, and modelLines() relies on that: a translation or a
// selection added here would need the same change in the model.
ConversionSettings settingsFor(const Case& c)
{
    ConversionSettings s;
    s.inputName = InputName;
    s.recForm = RecordForm::Fix;
    s.recEnd = RecordEnd::No;
    s.recLen = static_cast<std::int32_t>(c.recLen);
    s.recCount = static_cast<std::int64_t>(c.input.size() / c.recLen);
    s.splitCount = c.split;
    s.outFileName = OutputName;
    s.nameInQuestions = c.split != 0;
    return s;
}

class PassJobProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        // The old directory is remembered first and restored in TearDown(), before the temporary
        // one is destroyed.
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    TempDir dir;

private:
    std::filesystem::path m_previous;
};

TEST_F(PassJobProperties, RandomAnswersLoseNothingAndTouchNothingElse)
{
    std::mt19937 random(20261225);
    for (int round = 0; round < 300; ++round) {
        // Files of the round before would otherwise count as older outputs or as files the pass
        // should not have written.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove(entry.path());
        const Case c = randomCase(random);
        dir.write(InputName, c.input);
        for (const auto& [name, bytes] : c.older)
            dir.write(name, bytes);
        const ConversionSettings settings = settingsFor(c);
        // A single draw per round seeds the observer, so a failing round can be repeated from the
        // fixed seed above.
        RandomObserver observer(static_cast<unsigned>(random()));
        PassResult result;
        {
            // The inner block ends the life of the input, the source and the target before the
            // directory is read, so the files are compared once the pass has let go of them.
            platform::ByteFile input;
            input.open(InputName);
            RecordSource source(input);
            OutputTarget target = OutputTargetOf(settings);
            result = RunDataPass(settings, source, target, observer);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", split " + std::to_string(c.split));
        std::map<std::string, std::string> files = filesIn(dir);
        EXPECT_EQ(files[InputName], c.input) << "the input is never changed";
        files.erase(InputName);

        const std::size_t records = c.input.size() / c.recLen;
        const SplitFigures figures = PrepareSplitFigures(static_cast<std::int64_t>(records), c.split);
        // A split that needs just one file counts as unsplit: 3 records split by 5 go to the plain
        // output name.
        const bool split = c.split != 0 && figures.files > 1;
        const std::int64_t fileCount = split ? figures.files : 1;
        std::string joined;
        std::int64_t inWritten = 0;
        for (std::int64_t f = 1; f <= fileCount; ++f) {
            const std::string name = split ? SplitFileName(OutputName, f) : OutputName;
            // Files count from 1 and records from 0, so with a split of 3 the second file starts
            // at record 3.
            const std::size_t first = split ? static_cast<std::size_t>((f - 1) * c.split) : 0;
            const std::size_t count = split ? static_cast<std::size_t>(c.split) : records;
            const std::string expected = modelLines(c.input, c.recLen, first, count);
            const bool written =
                std::find(result.filesWritten.begin(), result.filesWritten.end(), name) != result.filesWritten.end();
            if (written) {
                EXPECT_EQ(files[name], expected) << name << ": a file that took its name holds all its records";
                // Turns bytes back into records, each being its length plus CR LF: with a record
                // length of 4, 18 bytes are 3 records.
                inWritten += static_cast<std::int64_t>(expected.size() / (c.recLen + 2));
            } else if (c.older.count(name) != 0) {
                EXPECT_EQ(files[name], c.older.at(name)) << name << ": an older file stays as it was";
            } else {
                EXPECT_EQ(files.count(name), 0u) << name << ": no half file";
            }
            joined += written ? files[name] : "";
            // Struck off once checked, so whatever remains after the loop is a file nobody
            // expected.
            files.erase(name);
        }
        // The message is built only when the check fails, so begin() is not dereferenced on an
        // empty map.
        EXPECT_TRUE(files.empty()) << "no file the pass was not asked to write: " << files.begin()->first;
        // Records that went into an output which never took its name must not be counted as
        // written.
        EXPECT_EQ(result.recordsWritten, inWritten);
        // Since joined holds only files that took their names, a finished run that had left out a
        // file with records would fail here.
        if (result.end == PassEnd::Finished) {
            EXPECT_EQ(joined, modelLines(c.input, c.recLen, 0, records)) << "split joined is the unsplit output";
            EXPECT_EQ(result.recordsRead, static_cast<std::int64_t>(records));
        } else {
            EXPECT_TRUE(std::count(observer.asked.begin(), observer.asked.end(), Question::StopConversion) > 0 ||
                        std::count(observer.asked.begin(), observer.asked.end(), Question::Overwrite) +
                                std::count(observer.asked.begin(), observer.asked.end(), Question::OverwriteNamed) >
                            0)
                << "a run that did not finish was stopped or declined";
        }
    }
}

} // namespace
