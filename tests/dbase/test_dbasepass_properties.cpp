// Rules of the dBase pass that hold however it is written, over many small
// random tables and option sets: the output is exactly the selected records,
// each once, as its data part with the inserted text, translation and running
// number, ended by CR LF; the table is never changed; and a run that does not
// come to its end (a stop answered Yes, a declined overwrite, a failed check,
// a record missing from the file) leaves an older output as it was and does
// not say it finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "convert/forms/rundialogobserver.h"
#include "convert/dbasepass.h"
#include "convert/recordingdisplay.h"
#include "convert/selection.h"
#include "dbase/dbasereader.h"
#include "dbasepassmodel.h"
#include "dbasetest.h"
#include "dbfbuilder.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr std::uint32_t BaseSeed = 20261224;
constexpr int Cases = 1500;
const char* const OutName = "OUT.dat";
const char* const OlderOutput = "eine ältere Ausgabe\r\n";

// How a case is meant to end.
enum class Scenario { Run, DeclineOverwrite, Stop, MissingRecords };

struct Options {
    Translation translation = Translation::None;
    InsertMode insMode = InsertMode::None;
    bool insOn = false;
    std::string insText;
    bool runNo = false;
    bool partOn = false;
    std::int32_t partStart = 0;
    std::int32_t partStop = 0;
    bool avOn = false;
    std::int32_t avCount = 0;
    bool keepDeleted = true;
    std::int32_t splitCount = 0;
    bool makeFix = false;
    bool hexLog = false;
};

struct Case {
    std::vector<std::string> records;  // stored records, deletion flag first
    std::int32_t declared = 0;         // record count in the header
    int dataLength = 0;
    DbfSpec spec;
    Options options;
    Scenario scenario = Scenario::Run;
    bool olderOutput = false;
    int stopAtPoll = 0;  // the Escape poll that finds the key down (from 1)
};

// A screen that answers every question by the case: the overwrite question
// by the scenario, the stop question Yes; it remembers whether the run said
// it finished.
class CaseScreen : public platform::UserInterface {
public:
    explicit CaseScreen(const Case& c) : m_case(c), m_previous(appState().UI) { appState().UI = this; }
    ~CaseScreen() override { appState().UI = m_previous; }
    CaseScreen(const CaseScreen&) = delete;
    CaseScreen& operator=(const CaseScreen&) = delete;

    bool finished = false;

    void messageBox(const std::string&, const std::string&, platform::MsgIcon) override {}
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType, platform::MsgButtons) override
    {
        if (text == "DATDATEI FERTIG!")
            finished = true;
        if (text == "Datei existent! Überschreiben?")
            return m_case.scenario == Scenario::DeclineOverwrite ? platform::MsgResult::No : platform::MsgResult::Yes;
        return platform::MsgResult::Yes;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& text) override { return text; }
    void beep(int) override {}
    bool escapeDown() override { return m_case.scenario == Scenario::Stop && ++m_polls == m_case.stopAtPoll; }

private:
    const Case& m_case;
    platform::UserInterface* m_previous;
    int m_polls = 0;
};

std::string randomBytes(std::mt19937& random, int count)
{
    // Letters, blanks, zero bytes, control bytes and the upper half.
    static const std::string palette = std::string("AbcXyz 09.,-\t", 13) + std::string(1, '\0') +
                                       "\x01\x1f\x80\x81\xe4\xf6\xfc\xdf\xff";
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += palette[random() % palette.size()];
    return bytes;
}

Options randomOptions(std::mt19937& random, std::int32_t n)
{
    static const Translation translations[] = {Translation::None,     Translation::AscToAns, Translation::AnsToAsc,
                                               Translation::Customer, Translation::AnsToEbc, Translation::AscToEbc,
                                               Translation::EbcToAns, Translation::EbcToAsc};
    Options o;
    o.translation = translations[random() % std::size(translations)];
    o.insOn = random() % 2 == 0;
    o.insMode = std::array{InsertMode::None, InsertMode::Prefix, InsertMode::Suffix}[random() % 3];
    o.insText = randomBytes(random, static_cast<int>(random() % 5));
    o.insText.erase(std::remove(o.insText.begin(), o.insText.end(), '\0'), o.insText.end());
    o.runNo = random() % 2 == 0;
    o.partOn = random() % 3 == 0;
    // Mostly within the table, now and then beyond it (the check refuses it).
    const auto upTo = [&](std::int32_t top) { return static_cast<std::int32_t>(random() % (top + 1)); };
    o.partStart = o.partOn ? upTo(n + (random() % 8 == 0 ? 2 : 0)) : 0;
    o.partStop = o.partOn ? std::max(o.partStart, upTo(n)) : (random() % 10 == 0 ? n + 1 : 0);
    o.avOn = random() % 3 == 0;
    o.avCount = o.avOn ? 1 + upTo(std::max(n - 1, 0) + (random() % 8 == 0 ? 2 : 0)) : 0;
    o.keepDeleted = random() % 2 == 0;
    o.splitCount = random() % 8 == 0 ? 5 : 0;
    o.makeFix = random() % 8 == 0;
    o.hexLog = random() % 4 == 0;
    return o;
}

Case randomCase(std::mt19937& random)
{
    Case c;
    static const char kinds[] = {'C', 'D', 'L', 'M', 'N'};
    const int fieldCount = static_cast<int>(random() % 5);
    for (int f = 0; f < fieldCount; ++f) {
        DbfFieldSpec field{"F" + std::to_string(f + 1), kinds[random() % 5], 1 + static_cast<int>(random() % 12), 0};
        c.spec.fields.push_back(field);
        c.dataLength += field.width;
    }
    if (fieldCount == 0)
        c.spec.recordLength = 1;
    const int records = static_cast<int>(random() % 13);
    for (int r = 0; r < records; ++r) {
        const char flag = random() % 4 == 0 ? '*' : ' ';
        c.records.push_back(flag + randomBytes(random, c.dataLength));
    }
    c.spec.records = c.records;
    c.scenario = static_cast<Scenario>(random() % 4);
    c.declared = records;
    if (c.scenario == Scenario::MissingRecords) {
        c.declared = records + 1 + static_cast<int>(random() % 3);
        c.spec.recordCount = c.declared;
    }
    c.options = randomOptions(random, c.declared);
    c.olderOutput = c.scenario == Scenario::DeclineOverwrite || random() % 2 == 0;
    c.stopAtPoll = 1 + static_cast<int>(random() % static_cast<unsigned>(c.declared + 1));
    return c;
}

void applyOptions(const Options& o)
{
    AppState& s = appState();
    s.TransName = o.translation;
    s.InsOn = o.insOn ? 1 : 0;
    s.InsMode = o.insMode;
    s.InsText.fill(0);
    std::memcpy(s.InsText.data(), o.insText.data(), o.insText.size());
    s.RunNoOn = o.runNo ? 1 : 0;
    s.PartOn = o.partOn ? 1 : 0;
    s.PartStart = o.partStart;
    s.PartStop = o.partStop;
    s.AvOn = o.avOn ? 1 : 0;
    s.AvCount = o.avCount;
    s.KeepDeleted = o.keepDeleted ? 1 : 0;
    s.SplitCount = o.splitCount;
    s.MakeFix = o.makeFix ? 1 : 0;
    s.HexLogOn = o.hexLog ? 1 : 0;
    for (int b = 0; b < 256; ++b) {
        const auto at = static_cast<std::size_t>(b);
        s.CustomerTable[at] = static_cast<unsigned char>(255 - b);
        s.AnsToEbcTable[at] = static_cast<unsigned char>(b ^ 0x55);
        s.AscToEbcTable[at] = static_cast<unsigned char>((b + 7) & 0xFF);
    }
}

// The byte map the run is asked to translate through; the EBCDIC sources
// are refused for a table and leave the line as it is.
const platform::ByteMap* mapFor(Translation t)
{
    const AppState& s = appState();
    switch (t) {
    case Translation::AscToAns: return &platform::oemToAnsiMap();
    case Translation::AnsToAsc: return &platform::ansiToOemMap();
    case Translation::Customer: return &s.CustomerTable;
    case Translation::AnsToEbc: return &s.AnsToEbcTable;
    case Translation::AscToEbc: return &s.AscToEbcTable;
    default: return nullptr;
    }
}

dbasemodel::Run modelRun(const Case& c)
{
    const Options& o = c.options;
    dbasemodel::Run run;
    run.records = c.records;
    run.declared = c.declared;
    run.partOn = o.partOn;
    run.partStart = o.partStart;
    run.partStop = o.partStop;
    run.avOn = o.avOn;
    run.avCount = o.avCount;
    run.keepDeleted = o.keepDeleted;
    if (o.insOn && o.insMode != InsertMode::None)
        run.insert = o.insMode == InsertMode::Prefix ? dbasemodel::Insert::Prefix : dbasemodel::Insert::Suffix;
    run.insText = o.insText;
    run.map = mapFor(o.translation);
    run.runNo = o.runNo;
    run.ebcdicDigits = o.translation == Translation::AnsToEbc || o.translation == Translation::AscToEbc;
    run.declined = c.scenario == Scenario::DeclineOverwrite && c.olderOutput;
    run.stopAtPoll = c.scenario == Scenario::Stop ? c.stopAtPoll : 0;
    return run;
}

// Bytes outside the printable ASCII range as \xNN, so that a failure reads.
std::string printable(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
            continue;
        }
        static const char digits[] = "0123456789ABCDEF";
        text += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
    }
    return text;
}

std::string describe(const Case& c)
{
    const Options& o = c.options;
    return "scenario " + std::to_string(static_cast<int>(c.scenario)) + ", " + std::to_string(c.records.size()) +
           " records of " + std::to_string(c.dataLength) + " (declared " + std::to_string(c.declared) +
           "), translation " + std::to_string(static_cast<int>(o.translation)) + ", insertion " +
           std::to_string(o.insOn) + "/" + std::to_string(static_cast<int>(o.insMode)) + " '" + printable(o.insText) +
           "', running number " + std::to_string(o.runNo) + ", part " + std::to_string(o.partOn) + " " +
           std::to_string(o.partStart) + "-" + std::to_string(o.partStop) + ", cross-section " +
           std::to_string(o.avOn) + " " + std::to_string(o.avCount) + ", keep deleted " +
           std::to_string(o.keepDeleted) + ", stop at poll " + std::to_string(c.stopAtPoll) + ", older output " +
           std::to_string(c.olderOutput);
}

// Every line of a table's output has the same length: the data part, the
// inserted text, the running number, CR LF; so the output is that many lines.
void expectLinesOfOneLength(const std::string& written, const Case& c, int selected)
{
    const std::size_t length = dbasemodel::LineLength(modelRun(c), static_cast<std::size_t>(c.dataLength));
    ASSERT_EQ(written.size(), length * static_cast<std::size_t>(selected));
    for (std::size_t end = length; end <= written.size(); end += length)
        ASSERT_EQ(written.substr(end - 2, 2), "\r\n") << "line ending at " << end;
}

class DbasePassProperties : public DbaseTest {
protected:
    // Runs one case and checks the rules.
    void runCase(const Case& c)
    {
        AppState& s = appState();
        const std::string table = dir.write("T.DBF", BuildDbf(c.spec));
        if (platform::fileExists(OutName))
            platform::deleteFile(OutName);
        if (c.olderOutput)
            dir.write(OutName, OlderOutput);
        dbase::Table opened = dbase::OpenTable(table);
        s.DbfOutFileName = OutName;
        s.RecForm = RecordForm::Fix;
        applyOptions(c.options);
        const std::string before = dir.read("T.DBF");
        const dbasemodel::Result expected = dbasemodel::Expected(modelRun(c));

        CaseScreen screen(c);
        RecordingDisplay display;
        RunDbasePassInWindow(opened, display);

        EXPECT_EQ(dir.read("T.DBF"), before) << "the table is never changed";
        EXPECT_EQ(display.stops, 1) << "the dialog is closed once";
        EXPECT_EQ(screen.finished, expected.output.has_value()) << "finished only when complete";
        if (expected.output) {
            const std::string written = dir.read(OutName);
            EXPECT_EQ(written, *expected.output);
            expectLinesOfOneLength(written, c, expected.written);
            // The counter ends at the number of the last record of the loop.
            if (!c.options.avOn) {
                const Options& o = c.options;
                const std::int64_t first = o.partOn ? std::max(o.partStart, 1) : 1;
                const std::int64_t last = o.partOn ? o.partStop : c.declared;
                EXPECT_EQ(display.counter, RecNoText(last >= first ? last : 0));
            }
        } else if (c.olderOutput) {
            EXPECT_EQ(dir.read(OutName), OlderOutput) << "an older output stays as it was";
        } else {
            EXPECT_FALSE(platform::fileExists(OutName)) << "no output from a run that did not end";
        }
    }
};

TEST_F(DbasePassProperties, RandomTablesAndOptions)
{
    int completed = 0;
    for (int i = 0; i < Cases; ++i) {
        const std::uint32_t seed = BaseSeed + static_cast<std::uint32_t>(i);
        std::mt19937 random(seed);
        const Case c = randomCase(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(c));
        runCase(c);
        completed += dbasemodel::Expected(modelRun(c)).output ? 1 : 0;
        if (HasFailure())
            return;
    }
    // The cases reach both ends: complete outputs and runs that keep the older file.
    EXPECT_GT(completed, Cases / 5);
    EXPECT_LT(completed, Cases * 4 / 5);
}

} // namespace
