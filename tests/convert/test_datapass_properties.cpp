// The data pass on thousands of small random files with random options,
// beside the plain reference model, and rules that hold however the pass is
// written: what is selected is written once, split files joined are the
// unsplit output, records of one run have one length, a translation reverses,
// the input stays as it was and a stopped or declined run keeps an older file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "convert/forms/rundialogobserver.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "recordingdisplay.h"
#include "referencepass.h"
#include "state/appstate.h"
#include "support/tempdir.h"

namespace {

// A fixed seed gives the same cases on each run with the same standard library. The tests take
// Seed, Seed + 1 and Seed + 2, so that each has its own series. One more or one fewer draw in the
// generator changes the cases that follow it, so a case number from an older failure then means
// another case.
constexpr unsigned Seed = 20261224;
// The comparison with the reference uses the full number, the translation back an eighth (250) and
// the stopped runs a fifth (400).
constexpr int Cases = 2000;
const char* const InputName = "IN.DAT";

// Answers every question, records every text; Escape is down at one poll.
class RecordingScreen : public platform::UserInterface {
public:
    std::vector<std::string> messages;
    bool declineOverwrite = false;
    // Counted from 1. At 0 Escape is never down, because polls is already 1 when the first
    // comparison is made.
    int escapeAtPoll = 0;
    int polls = 0;

    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override
    {
        messages.push_back(text);
    }
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType, platform::MsgButtons) override
    {
        messages.push_back(text);
        // The text has to match the question of the pass letter by letter. After a change of
        // wording there, the question would be answered Yes and a run meant to be declined would
        // go on.
        if (declineOverwrite && text == "Datei existent! Überschreiben?")
            return platform::MsgResult::No;
        return platform::MsgResult::Yes;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& value) override { return value; }
    void beep(int) override {}
    // True for one call alone; the next poll finds the key up again.
    bool escapeDown() override { return ++polls == escapeAtPoll; }
};

// One random conversion with the figures the tests check it by. The lengths are worked out from
// the settings at the end of Generator::make, so a test that later changes a setting they depend
// on must work out its own.
struct Case {
    ConversionSettings settings;
    std::string input;
    std::size_t outLength = 0;       // every output record's length
    std::size_t shortLength = 0;     // but a last fixed record's that the file's end cut short (0: none)
    bool permutation = false;        // the table has a reverse
    // Filled only together with permutation; otherwise all zeros and of no use for translating
    // back.
    CodeTable reverse{};
    bool longDisplayInterval = false;
};

// All draws come from one engine, so a case depends on everything drawn before it. make() chooses
// the record form, lets fixedFile or variableFile write the input and its basic settings, then
// adds options and works out the expected lengths.
class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    // Gives 0 to n - 1; n must be at least 1, as an empty range is undefined for the distribution.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return below(100) < percent; }

    char dataByte(char exclude1, char exclude2)
    {
        // The zero byte is added on its own because a string built from a literal ends at the
        // first zero. CR and LF are not in the alphabet, so line ends come only from the callers.
        // It has far more than two different bytes, so the loop below finds one whatever two are
        // excluded.
        static const std::string alphabet = std::string("abcXYZ019 ;\"\t\x01\x1f\xe4\xfc\x80") + '\0';
        for (;;) {
            const char b = alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
            if (b != exclude1 && b != exclude2)
                return b;
        }
    }

    // The default 'x' is not in the alphabet, so without further arguments nothing is excluded.
    std::string text(int length, char exclude1 = 'x', char exclude2 = 'x')
    {
        std::string t;
        for (int k = 0; k < length; ++k)
            t += dataByte(exclude1, exclude2);
        return t;
    }

    // A shuffled identity table holds each byte value exactly once, and that is what makes a
    // reverse table possible.
    CodeTable permutationTable()
    {
        CodeTable table = ConversionSettings::identityTable();
        std::shuffle(table.begin(), table.end(), m_rng);
        return table;
    }

    Case make();

private:
    void fixedFile(Case& c, int records);
    void variableFile(Case& c, int records);
    void options(Case& c, int records);

    std::mt19937 m_rng;
};

// The line end counts as part of recLen: with recLen 5 and CR LF a record has three data bytes.
void Generator::fixedFile(Case& c, int records)
{
    ConversionSettings& s = c.settings;
    s.recForm = RecordForm::Fix;
    const int lineEnd = below(3);  // CR LF, LF, none
    s.recLen = 1 + below(8);
    s.recEnd = lineEnd == 2 ? RecordEnd::No : RecordEnd::Yes;
    for (int k = 0; k < records; ++k) {
        // CR LF does not fit into a record of one byte. Such a record falls through to the last
        // branch and is plain data, although recEnd says Yes.
        if (lineEnd == 0 && s.recLen >= 2)
            c.input += text(s.recLen - 2, '\r', '\n') + "\r\n";
        else if (lineEnd == 1)
            c.input += text(s.recLen - 1, '\n', '\r') + "\n";
        else
            c.input += text(s.recLen);
    }
    s.recCount = records;
    if (chance(15)) {  // a last record cut short
        c.input += text(below(s.recLen));
        // The draw may give no bytes at all, and then there is no further record. The whole
        // records leave no remainder, so only the tail counts: three records of 4 and a tail of 2
        // make 14 bytes, 14 % 4 is 2, and recCount becomes 4.
        s.recCount += c.input.size() % static_cast<std::size_t>(s.recLen) != 0 ? 1 : 0;
    }
}

// Writes the records first and measures them on the way, since window, widths and expected length
// must follow from the longest record actually written.
void Generator::variableFile(Case& c, int records)
{
    ConversionSettings& s = c.settings;
    s.recForm = RecordForm::Variable;
    s.recEnd = RecordEnd::Yes;
    s.recDelim = s.recType == CharacterSet::Ebcdic && chance(50) ? 0x25 : '\n';
    const auto delim = static_cast<char>(s.recDelim);
    const int lineEnd = below(3);  // CR LF, LF, LF but not after the last
    const bool fields = chance(35);
    // With the line end as field delimiter every CR is a blank, and so a blank
    // before the delimiter is taken for the CR of the line end.
    const bool crBlank = !fields && chance(10);
    // One entry per record; it stays empty when the records have no fields.
    std::vector<std::vector<std::string>> rows;
    std::size_t longestRecord = 0;
    std::size_t longestData = 0;
    for (int k = 0; k < records; ++k) {
        std::vector<std::string> row;
        std::string data;
        if (fields) {
            const int count = 1 + below(3);
            for (int f = 0; f < count; ++f) {
                // Neither the field separator nor the record delimiter may turn up inside a value,
                // or the columns counted below would not be those in the file. Values may be
                // empty.
                row.push_back(text(below(4), ';', delim));
                std::replace(row.back().begin(), row.back().end(), '\r', 'r');
                data += (f > 0 ? ";" : "") + row.back();
            }
        } else {
            data = text(below(9), delim, '\r');
            if (crBlank && !data.empty() && (data.back() == ' ' || data.back() == '\0'))
                data.back() = 'Z';
        }
        rows.push_back(row);
        const bool last = k + 1 == records;
        // In the third kind each record but the last gets the delimiter, so the file ends in the
        // middle of a line.
        const std::string end = lineEnd == 0 ? std::string("\r") + delim : lineEnd == 1 || !last ? std::string(1, delim) : "";
        c.input += data + end;
        // The longest record is measured with its line end, the longest data without: "abc" with
        // CR LF counts 5 and 3.
        longestRecord = std::max(longestRecord, data.size() + end.size());
        longestData = std::max(longestData, data.size());
    }
    s.recCount = records;
    // A file without records, or with one empty record and no delimiter, still gets a window of 1.
    const int window = static_cast<int>(std::max<std::size_t>(longestRecord, 1));
    s.readWindow = chance(50) ? window : 0;
    s.recLen = window;
    s.fixedWidth = chance(50) ? static_cast<int>(std::max(longestData + 2, longestRecord)) : 0;
    // The output length when no fixed width is set: the longest data and two bytes of line end,
    // but not less than the window. With data of 3 bytes and LF alone the window is 4 and the
    // result 5.
    const int measured = static_cast<int>(std::max({longestData + 2, static_cast<std::size_t>(window), std::size_t{2}}));
    c.outLength = static_cast<std::size_t>(s.fixedWidth > 0 ? s.fixedWidth : measured);
    if (fields && chance(80)) {
        s.fieldDelim = ';';
        std::size_t columns = 0;
        for (const auto& row : rows)
            columns = std::max(columns, row.size());
        for (std::size_t f = 0; f < columns; ++f) {
            std::size_t widest = 0;
            for (const auto& row : rows)
                if (f < row.size())
                    widest = std::max(widest, row[f].size());
            // Each column after the first gets one place more than its widest value, and chance
            // may add another: widest values of 3 and 3 give 3 or 4 for the first and 4 or 5 for
            // the second.
            s.fieldWidths.push_back(static_cast<int>(widest + (f > 0 ? 1 : 0)) + below(2));
        }
        // Now and then one column is a place narrower, so that its widest value may not fit. A
        // width of 0 becomes -1 here, and recLen can then be negative too; hence the max() below
        // and the test for recLen > 0 in make().
        if (!s.fieldWidths.empty() && chance(10))
            --s.fieldWidths[static_cast<std::size_t>(below(static_cast<int>(s.fieldWidths.size())))];
        s.recLen = std::accumulate(s.fieldWidths.begin(), s.fieldWidths.end(), 0) + below(2);
        // recLen now holds the sum of the column widths, so the length to read must be given here
        // in every case, not just in half of them as above.
        s.readWindow = window;
        c.outLength = static_cast<std::size_t>(std::max(s.recLen, 0)) + 2;
        if (chance(30))
            s.textDelim = '"';
    } else if (crBlank) {
        s.fieldDelimOn = 2;
    }
}

void Generator::options(Case& c, int records)
{
    ConversionSettings& s = c.settings;
    switch (below(4)) {
    case 0:
        break;
    case 1:
        s.transName = Translation::AnsToAsc;
        s.table = platform::ansiToOemMap();
        break;
    // Two of the four draws end here, so about half of the cases have a table with a reverse.
    default: {
        const Translation names[] = {Translation::Customer, Translation::EbcToAns, Translation::AscToEbc,
                                     Translation::AnsToEbc, Translation::EbcToAsc};
        // The name is drawn apart from the table: whichever name comes up, the bytes go through
        // the shuffled table.
        s.transName = names[below(5)];
        s.table = permutationTable();
        c.permutation = true;
        for (std::size_t b = 0; b < 256; ++b)
            c.reverse[s.table[b]] = static_cast<unsigned char>(b);
    }
    }
    if (chance(30)) {
        s.insertion.mode = chance(50) ? InsertMode::Prefix : InsertMode::Suffix;
        s.insertion.text = text(1 + below(3), '\0', '\n');
        std::replace(s.insertion.text.begin(), s.insertion.text.end(), '\0', 'N');
    }
    if (chance(30)) {
        s.runNoOn = true;
        // Starts at the edges: 9999998 grows from seven to eight digits two steps on, 2147483646
        // passes the largest signed 32-bit number two steps on, and the last one is beyond 32 bits
        // from the beginning.
        const std::int64_t starts[] = {0, 1, 5, 9999998, 2147483646, std::int64_t{1} << 40};
        s.runNoStart = starts[below(6)];
    }
    if (chance(20)) {
        s.selection.partOn = true;
        // The part may start at 0 or one past the last record, and may stop behind the end of the
        // file. Part and avOn are never on together.
        s.selection.partStart = below(records + 2);
        s.selection.partStop = s.selection.partStart + below(3);
    } else if (chance(20)) {
        s.selection.avOn = true;
        s.selection.avCount = 1 + below(records + 1);
    }
    if (chance(30))
        s.splitCount = 1 + below(records + 1);
    for (int k = below(3); k > 0; --k) {
        const int first = 1 + below(10);
        // Up to two ranges, starting at 1 to 10 and up to four places long. They may overlap or
        // lie behind the end of a short record.
        s.keepRanges.push_back({first, first + below(4)});
    }
    if (chance(10)) {
        s.translateOnRead = true;
        s.readTable = ConversionSettings::identityTable();
        s.readTable['a'] = 'b';
        s.readTable['9'] = '\t';
    }
    s.hexLogOn = chance(50);
    c.longDisplayInterval = chance(50);
}

// The order matters: the character set comes first because variableFile picks its delimiter by it,
// and the lengths come last because they need the options. A file has 0 to 10 records drawn,
// before any short tail.
Case Generator::make()
{
    Case c;
    ConversionSettings& s = c.settings;
    const CharacterSet sets[] = {CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic};
    s.recType = sets[below(3)];
    const int records = below(11);
    if (chance(50))
        fixedFile(c, records);
    else
        variableFile(c, records);
    s.inputName = InputName;
    s.outFileName = chance(50) ? "OUT.dat" : "KNDEN01c.dat";
    options(c, records);
    // variableFile has set the length for its own form already.
    if (s.recForm == RecordForm::Fix)
        c.outLength = static_cast<std::size_t>(s.recLen);
    // How much of the length so far is line end; a fixed record of one byte has room for no more
    // than one.
    const std::size_t lineEnd =
        s.recForm == RecordForm::Variable ? 2 : s.recEnd == RecordEnd::Yes ? std::min<std::size_t>(2, c.outLength) : 0;
    c.outLength += s.insertion.on() ? s.insertion.text.size() : 0;
    // The running number with its line end takes 9 bytes in place of the old line end. A fixed
    // record of 10 becomes 17 if it had a line end and 19 if not; without a number it stays 10 or
    // becomes 12.
    c.outLength += s.runNoOn ? 9 - lineEnd : lineEnd == 0 ? 2 : 0;
    const std::size_t tail = s.recLen > 0 ? c.input.size() % static_cast<std::size_t>(s.recLen) : 0;
    if (s.recForm == RecordForm::Fix && tail > 0)
        c.shortLength = tail + (s.insertion.on() ? s.insertion.text.size() : 0) + (s.runNoOn ? 9 : 2);
    return c;
}

struct Outcome {
    PassResult result;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    // Log lines beyond the first 35.
    std::size_t dateLines = 0;
    std::vector<std::string> strays;  // files that should not be there
    std::string counter;              // what the run dialog's counter showed last
    std::vector<std::string> written;  // the files the pass said it wrote
};

// Runs the real pass in a directory of its own.
Outcome runPass(const std::string& dir, const Case& c, RecordingScreen& screen,
                const std::map<std::string, std::string>& older = {})
{
    std::filesystem::create_directories(dir);
    const std::string previous = platform::currentDir();
    // The current directory belongs to the whole process, so two of these runs must not go on at
    // the same time.
    platform::setCurrentDir(dir);
    TempDir::writeTo(dir + "/" + InputName, c.input);
    for (const auto& [name, bytes] : older)
        TempDir::writeTo(dir + "/" + name, bytes);
    platform::UserInterface* previousScreen = appState().UI;
    appState().UI = &screen;
    RecordingDisplay display;
    // With an Escape planned the interval is zero whatever the case drew, so the time has come at
    // each look at the clock.
    display.interval = c.longDisplayInterval && screen.escapeAtPoll == 0 ? std::chrono::hours(1)
                                                                         : std::chrono::milliseconds(0);
    Outcome outcome;
    {
        platform::ByteFile input;
        input.open(InputName);
        outcome.result = RunOnDisplay(c.settings, input, display);
    }
    appState().UI = previousScreen;
    platform::setCurrentDir(previous);
    outcome.messages = screen.messages;
    // The difference is unsigned: a log of fewer than 35 lines would give a huge number, not a
    // negative one.
    outcome.dateLines = display.log.size() - 35;
    outcome.counter = display.counter;
    outcome.written = display.written;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::string bytes;
        if (name == InputName) {
            TempDir reader;
            bytes = reader.read(entry.path().string());
            // The input goes to strays if it changed and never to files, so files can be compared
            // directly with the outputs of the model.
            if (bytes != c.input)
                outcome.strays.push_back(name + " (changed)");
            continue;
        }
        if (name.starts_with("."))
            outcome.strays.push_back(name);
        outcome.files[name] = TempDir().read(entry.path().string());
    }
    std::filesystem::remove_all(dir);
    return outcome;
}

// Gives sizes and switches but not the data itself; the seed and case number beside it in the
// trace lead back to the input.
std::string describe(const Case& c)
{
    const ConversionSettings& s = c.settings;
    std::string d = std::string(s.recForm == RecordForm::Fix ? "fixed" : "variable") +
                    " recLen " + std::to_string(s.recLen) + " window " + std::to_string(s.readWindow) +
                    " fixedWidth " + std::to_string(s.fixedWidth) + " records " + std::to_string(s.recCount) +
                    " trans " + std::string(tokenText(s.transName)) + " ins " +
                    std::string(tokenText(s.insertion.mode)) + " runNo " + std::to_string(s.runNoOn) + " part " +
                    std::to_string(s.selection.partOn) + " " + std::to_string(s.selection.partStart) + "-" +
                    std::to_string(s.selection.partStop) + " av " + std::to_string(s.selection.avOn) + " " +
                    std::to_string(s.selection.avCount) + " split " + std::to_string(s.splitCount) + " widths " +
                    std::to_string(s.fieldWidths.size()) + " keep " + std::to_string(s.keepRanges.size()) +
                    " input size " + std::to_string(c.input.size());
    return d;
}

class DataPassProperties : public ::testing::Test {
protected:
    void SetUp() override { resetToStartValues(appState()); }
    void TearDown() override { resetToStartValues(appState()); }

    TempDir dir;
};

// Runs pass and model on the same case and demands equal results first. The rules after that look
// at the real files alone, so they would also catch a mistake that both share. How the model ended
// decides which rules apply.
TEST_F(DataPassProperties, RealPassAgreesWithTheReferenceAndKeepsTheRules)
{
    Generator generator(Seed);
    for (int k = 0; k < Cases; ++k) {
        const Case c = generator.make();
        SCOPED_TRACE("seed " + std::to_string(Seed) + ", case " + std::to_string(k) + ": " + describe(c));
        const ConversionSettings& s = c.settings;
        RecordingScreen screen;
        const Outcome real = runPass(dir.file("run"), c, screen);
        const ReferenceResult model = ReferencePass(s, c.input);

        EXPECT_EQ(real.strays, std::vector<std::string>{});
        const std::map<std::string, std::string> expected(model.files.begin(), model.files.end());
        // Fatal, since the rules below take the files of pass and model as equal and use either.
        ASSERT_EQ(real.files, expected);
        ASSERT_EQ(real.messages, model.messages);
        EXPECT_EQ(real.result.end, model.end);
        EXPECT_EQ(real.dateLines, model.dateLines);
        EXPECT_EQ(real.result.run.ctrlCount, model.ctrlCount);

        // Every output record has one length, but a short last one.
        for (const auto& [name, bytes] : real.files) {
            const bool whole = bytes.size() % c.outLength == 0;
            // With records of 12 and a short one of 6, 30 bytes are right: two whole records and
            // the short one. An empty file passes as whole.
            const bool endsShort = c.shortLength > 0 && bytes.size() >= c.shortLength &&
                                   (bytes.size() - c.shortLength) % c.outLength == 0;
            ASSERT_TRUE(whole || endsShort) << name << " records of " << c.outLength << ": " << bytes << " from "
                                            << c.input;
        }
        // The output of n records up to the last one.
        const auto outputOf = [&c](std::int64_t n) {
            const auto whole = static_cast<std::size_t>(n);
            // Three records of 12 with a short last one of 6 give 2 * 12 + 6 = 30; no records give
            // 0.
            return c.shortLength > 0 && whole > 0 ? (whole - 1) * c.outLength + c.shortLength : whole * c.outLength;
        };

        const bool plainSelection = !s.selection.partOn && !s.selection.avOn;
        if (model.end == PassEnd::Finished && plainSelection) {
            // Every record written once.
            std::size_t total = 0;
            for (const auto& [name, bytes] : real.files)
                total += bytes.size();
            EXPECT_EQ(total, outputOf(s.recCount));
        }
        if (model.end == PassEnd::Finished && s.selection.partOn && real.files.size() == 1 && s.splitCount == 0) {
            // A start of 0 means the first record: 0 to 2 is two records, and 0 to 0 gives a count
            // of 0.
            const std::int64_t first = std::max<std::int64_t>(s.selection.partStart, 1);
            const std::int64_t count = std::max<std::int64_t>(s.selection.partStop - first + 1, 0);
            // The short record is in the output only if the part reaches the last record of the
            // file.
            const std::size_t want = s.selection.partStop == s.recCount
                                             ? outputOf(count)
                                             : static_cast<std::size_t>(count) * c.outLength;
            EXPECT_EQ(real.files.begin()->second.size(), want);
        }

        // The counter ends at the records the last output file went through,
        // wherever the running number started.
        if (model.end == PassEnd::Finished && !s.selection.avOn) {
            const SplitFigures split = PrepareSplitFigures(s.recCount, s.splitCount);
            // A part ends at its stop record, split files at the count of the last file, and any
            // other run at the count of all records.
            const std::int64_t done = s.selection.partOn ? s.selection.partStop
                                      : split.files > 1  ? split.lastCount
                                                         : s.recCount;
            EXPECT_EQ(real.counter, RecNoText(done));
        }

        // The files said to be written are the files there, each said once.
        std::vector<std::string> there;
        for (const auto& [name, bytes] : real.files)
            there.push_back(name);
        // The map already has its names in order, so only this list needs sorting. A name said
        // twice makes it longer and fails the comparison.
        std::vector<std::string> said = real.written;
        std::sort(said.begin(), said.end());
        EXPECT_EQ(said, there);

        // Split files joined are the unsplit output.
        if (model.end == PassEnd::Finished && s.splitCount != 0 && plainSelection && !s.runNoOn) {
            Case whole = c;
            whole.settings.splitCount = 0;
            RecordingScreen again;
            const Outcome unsplit = runPass(dir.file("whole"), whole, again);
            std::string joined;
            for (const auto& [name, bytes] : model.files)
                joined += bytes;
            ASSERT_EQ(unsplit.files.size(), 1u);
            EXPECT_EQ(joined, unsplit.files.begin()->second);
        }

        // The reverse table gives the input's text back.
        if (model.end == PassEnd::Finished && c.permutation && s.recForm == RecordForm::Fix &&
            s.recEnd == RecordEnd::No && !s.insertion.on() && !s.runNoOn && s.keepRanges.empty() &&
            plainSelection && s.splitCount == 0 && c.input.size() % static_cast<std::size_t>(s.recLen) == 0) {
            const std::string& out = real.files.begin()->second;
            std::string back;
            const auto length = static_cast<std::size_t>(s.recLen);
            // These records have no line end of their own, so two bytes follow each in the output;
            // the step goes over them and they are not translated back.
            for (std::size_t at = 0; at + length + 2 <= out.size(); at += length + 2)
                for (std::size_t p = 0; p < length; ++p)
                    back += static_cast<char>(c.reverse[static_cast<unsigned char>(out[at + p])]);
            std::string text = c.input;
            const char blank = s.recType == CharacterSet::Ebcdic ? '\x40' : ' ';
            // Zero bytes are blanked before the translation, so they come back as blanks of the
            // record's character set, 0x40 in EBCDIC.
            std::replace(text.begin(), text.end(), '\0', blank);
            EXPECT_EQ(back, text);
        }
        if (HasFatalFailure() || HasFailure())
            return;
    }
}

// Through a table that has a reverse, fixed records translate back into the
// file's text, their blanked zero bytes as blanks; the line end stays as it was.
TEST_F(DataPassProperties, TranslatingBackGivesTheText)
{
    Generator generator(Seed + 2);
    int checked = 0;
    // k counts the cases drawn and checked only those used. The trace shows k, so drawing starts
    // from the seed and goes through the skipped ones too.
    for (int k = 0; checked < Cases / 8; ++k) {
        Case c = generator.make();
        ConversionSettings& s = c.settings;
        // The form is tested first for a reason: recLen of a variable record can be 0, and the
        // remainder would then divide by zero.
        if (s.recForm != RecordForm::Fix || c.input.size() % static_cast<std::size_t>(s.recLen) != 0)
            continue;
        ++checked;
        s.transName = Translation::Customer;
        s.table = generator.permutationTable();
        for (std::size_t b = 0; b < 256; ++b)
            c.reverse[s.table[b]] = static_cast<unsigned char>(b);
        // From here on everything that changes the length or choice of records is switched off, so
        // c.outLength no longer holds and the length is worked out anew below.
        s.insertion = {};
        s.runNoOn = false;
        s.keepRanges.clear();
        s.selection = {};
        s.splitCount = 0;
        SCOPED_TRACE("seed " + std::to_string(Seed + 2) + ", case " + std::to_string(k) + ": " + describe(c));
        RecordingScreen screen;
        const Outcome real = runPass(dir.file("back"), c, screen);
        ASSERT_EQ(real.result.end, PassEnd::Finished);
        ASSERT_EQ(real.files.size(), 1u);
        const std::string& out = real.files.begin()->second;
        const auto length = static_cast<std::size_t>(s.recLen);
        const std::size_t lineEnd = s.recEnd == RecordEnd::Yes ? std::min<std::size_t>(2, length) : 0;
        // Records of 5 stay 5 with a line end of their own and become 7 without.
        const std::size_t outLength = lineEnd > 0 ? length : length + 2;
        const char blank = s.recType == CharacterSet::Ebcdic ? '\x40' : ' ';
        // Fatal, because the loops index the output by these lengths.
        ASSERT_EQ(out.size(), c.input.size() / length * outLength);
        for (std::size_t r = 0; r * length < c.input.size(); ++r) {
            for (std::size_t p = 0; p < length; ++p) {
                const char in = c.input[r * length + p] == '\0' ? blank : c.input[r * length + p];
                const char got = out[r * outLength + p];
                // CR or LF in the places of the line end is compared as it is, everything else
                // through the reverse table. With length 5 these are places 3 and 4. A data byte
                // there is never CR or LF and so is translated back.
                const bool ownEnd = p >= length - lineEnd && (in == '\r' || in == '\n');
                ASSERT_EQ(ownEnd ? got : static_cast<char>(c.reverse[static_cast<unsigned char>(got)]), in)
                    << "record " << r << " byte " << p;
            }
        }
    }
}

// A run stopped by Escape or declined at the overwrite question leaves the
// older output as it was, byte for byte.
TEST_F(DataPassProperties, StoppedOrDeclinedRunKeepsTheOlderOutput)
{
    Generator generator(Seed + 1);
    for (int k = 0; k < Cases / 5; ++k) {
        Case c = generator.make();
        // With splitting off there is one output name, so a single older file is enough to watch.
        c.settings.splitCount = 0;
        SCOPED_TRACE("seed " + std::to_string(Seed + 1) + ", case " + std::to_string(k) + ": " + describe(c));
        RecordingScreen screen;
        const bool decline = generator.chance(40);
        screen.declineOverwrite = decline;
        // The poll is drawn from 1 to recCount + 2, so some runs may end before it comes. Those
        // finish and replace the older file, and the checks below pass them over.
        screen.escapeAtPoll = decline ? 0 : 1 + generator.below(static_cast<int>(c.settings.recCount) + 2);
        const std::string older = "older output\r\n";
        const Outcome real = runPass(dir.file("abort"), c, screen, {{c.settings.outFileName, older}});
        EXPECT_EQ(real.strays, std::vector<std::string>{});
        const auto& end = real.result.end;
        if (decline || end == PassEnd::Stopped || end == PassEnd::Failed) {
            // The input is not counted in files, so the older output must be the only one, with no
            // new file beside it.
            ASSERT_EQ(real.files.size(), 1u);
            EXPECT_EQ(real.files.begin()->second, older);
            EXPECT_TRUE(std::find(real.messages.begin(), real.messages.end(), "DATDATEI FERTIG!") ==
                        real.messages.end());
        }
        if (decline) {
            EXPECT_EQ(end, PassEnd::Declined);
        }
        if (HasFailure())
            return;
    }
}

} // namespace
