// Fuzz target: the data conversion pass over arbitrary bytes, with arbitrary
// file types, translations, insertions, selections, splits, field widths and
// answers, driven as a job with an observer that answers as the input says.
//
// The first bytes of an input are the settings, the rest is the data file:
//   0  bits 0-1 character set, 2 variable, 3 CR/LF, 4 translate on read,
//      5 hex log, 6 running number, 7 CR/LF as field delimiter
//   1  record delimiter             2, 3  record length (low, high; cut to 1..2010)
//   4  translation                  5  bits 0-1 insert mode, 2-7 insert length
//   6  insert byte                  7  field delimiter (0: none)
//   8  text delimiter (0: none)     9  bits 0-3 width lines, bit 4 one not a number
//  10-17 widths                     18 bits: part, cross-section, split
//  19  part start                   20 part stop
//  21  cross-section count          22 split count
//  23  bits 0-3 the poll at which Escape is down, 4 answer Yes to stop,
//      5 the clock looked at every 16 records (an interval of an hour)
//  24  seed of the code tables
//  25  first byte of a kept range   26  its length (0: none)
//  27  bit 0 an older output exists, 1 the overwrite is declined,
//      2 the read window measured, 3 the width of records made fixed measured
//
// Besides the sanitizers it stops on a broken rule: without Escape and without
// an older output the pass writes what the plain reference model writes, says
// what it says and ends as it ends; split files joined are the unsplit output;
// fixed records have one length; the input is never touched; no unfinished
// file is left behind; a run that did not finish keeps an older output byte
// for byte and never says "DATDATEI FERTIG!".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "convert/conversionsettings.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/passjob.h"
#include "convert/passrules.h"
#include "convert/runstate.h"
#include "convert/selection.h"
#include "referencepass.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t SettingsSize = 28;
const char* const OutName = "FUZZDATc.dat";
const char* const Older = "older output\r\n";
const char* const DataName = "FUZZDATA.DAT";

// Stops the fuzzer on a broken rule, naming the line of the rule.
void check(bool condition, unsigned line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "broken rule at line %u\n", line);
    std::abort();
}

// The person at the screen, scripted by the fuzz input: Escape at one look
// before a record, the stop question and the overwrite question answered as
// it says. The messages are kept as the windows would show them, in order.
class FuzzObserver : public PassObserver {
public:
    int escapeAt = 0;
    bool stopYes = false;
    bool decline = false;
    std::vector<std::string> messages;
    // 0 looks at Escape before every record; an hour lets the pass take
    // records many at a time between two looks at the clock.
    std::chrono::milliseconds interval{0};

    bool progress(const Progress& progress) override
    {
        check(progress.ctrlLine.size() <= 20);
        check(RecNoText(progress.recordsDone).size() <= 7);
        return !progress.beforeRecord || ++m_polls != escapeAt;
    }
    Answer ask(Question question, const std::string& subject) override
    {
        messages.push_back(MessageOf(question, subject).text);
        if (question == Question::StopConversion)
            return stopYes ? Answer::Yes : Answer::No;
        return decline ? Answer::No : Answer::Yes;
    }
    void report(const Event& event) override
    {
        if (event.kind == EventKind::ControlByte)
            check(event.text.size() <= 70);
        if (event.kind == EventKind::ShortLastRecord)
            return;  // the windows say it with the end message
        if (const auto message = MessageOf(event))
            messages.push_back(message->text);
        if (event.kind == EventKind::PartBeyondCount || event.kind == EventKind::CrossSectionBeyondCount)
            ResetRunOptions();
    }
    [[nodiscard]] std::chrono::milliseconds progressInterval() const override { return interval; }
    void reset()
    {
        m_polls = 0;
        messages.clear();
    }

private:
    int m_polls = 0;
};

// A directory of its own, made current: the outputs are written there. It is
// removed when the fuzzer ends.
class WorkDirectory {
public:
    WorkDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-convert-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        platform::setCurrentDir(m_path);
    }
    ~WorkDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }

    // Removes every output of the last run.
    void clear() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            std::filesystem::remove(entry.path());
    }

    // Every file but the input, by name.
    [[nodiscard]] std::map<std::string, std::string> outputs() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            const std::string name = entry.path().filename().string();
            if (name != DataName)
                files[name] = read(entry.path().string());
        }
        return files;
    }

    static std::string read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string m_path;
};

// The longest record with its delimiter, and the longest record's data with
// CR LF (the CR of a CR LF line end not counted), as the scan at open measures them.
std::pair<std::int32_t, std::int32_t> measure(const std::uint8_t* data, std::size_t size, std::uint8_t delimiter)
{
    std::size_t longest = 0;
    std::size_t longestData = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != delimiter)
            continue;
        const std::size_t end = i < size ? i + 1 : i;
        std::size_t dataEnd = i;
        if (dataEnd > start && data[dataEnd - 1] == 0x0D)
            --dataEnd;
        longest = std::max(longest, end - start);
        longestData = std::max(longestData, dataEnd - start);
        start = end;
    }
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(longest, RecBufSize));
    const auto width = static_cast<std::int32_t>(std::min<std::size_t>(longestData, RecBufSize) + 2);
    return {window, std::max(width, window)};
}

std::int32_t countRecords(const std::uint8_t* data, std::size_t size, bool variable, std::int32_t recLen,
                          std::uint8_t delimiter)
{
    if (!variable)
        return static_cast<std::int32_t>(size / static_cast<std::size_t>(recLen));
    std::int32_t count = 0;
    for (std::size_t i = 0; i < size; ++i)
        count += data[i] == delimiter ? 1 : 0;
    return count + (size > 0 && data[size - 1] != delimiter ? 1 : 0);
}

void setUp(const std::uint8_t* settings, const std::uint8_t* data, std::size_t size, const std::string& dir,
           std::vector<std::string>& widths)
{
    AppState& s = appState();
    static const CharacterSet sets[] = {
        CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic,
        CharacterSet::Ebcdic
    };
    static const Translation translations[] = {
        Translation::None, Translation::EbcToAsc, Translation::EbcToAns,
        Translation::AscToEbc, Translation::AnsToEbc, Translation::AnsToAsc,
        Translation::AscToAns, Translation::Customer, Translation::TranRead
    };
    const std::uint8_t type = settings[0];
    s.RecType = sets[type & 3];
    s.RecForm = (type & 4) ? RecordForm::Variable : RecordForm::Fix;
    s.RecEnd = (type & 8) ? RecordEnd::Yes : RecordEnd::No;
    s.TransRead = (type & 16) ? 1 : 0;
    s.HexLogOn = (type & 32) ? 1 : 0;
    s.RunNoOn = (type & 64) ? 1 : 0;
    s.RunNoStart = 1;
    s.FieldDelimOn = (type & 128) ? 2 : 0;
    s.RecDelim = std::string(1, static_cast<char>(settings[1]));
    s.RecLen = 1 + (settings[2] | (settings[3] << 8)) % RecBufSize;
    s.TransName = translations[settings[4] % 9];
    const int insMode = settings[5] & 3;
    s.InsOn = insMode != 0 ? 1 : 0;
    s.InsMode = insMode == 1 ? InsertMode::Prefix : insMode == 2 ? InsertMode::Suffix : InsertMode::None;
    s.InsText.fill(0);
    const int insLength = settings[5] >> 2;
    for (int k = 0; k < insLength; ++k)
        s.InsText[static_cast<std::size_t>(k)] = settings[6] == 0 ? 'x' : static_cast<char>(settings[6]);
    s.FieldDelim = settings[7] == 0 ? std::string(" ") : std::string(1, static_cast<char>(settings[7]));
    s.TextDelim = settings[8] == 0 ? std::string(" ") : std::string(1, static_cast<char>(settings[8]));
    widths.clear();
    for (int k = 0; k < (settings[9] & 15); ++k)
        widths.push_back(std::to_string(settings[10 + k % 8] % 48));
    if ((settings[9] & 16) && !widths.empty())
        widths.back() = "3a";
    for (int b = 0; b < 256; ++b) {
        const auto v = static_cast<unsigned char>(b * 7 + settings[24]);
        s.EbcToAscTable[static_cast<std::size_t>(b)] = v;
        s.EbcToAnsTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(v ^ 0x55);
        s.AscToEbcTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b ^ settings[24]);
        s.AnsToEbcTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(255 - b);
        s.CustomerTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b + settings[24]);
        s.TranReadTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b ^ 0x0A);
    }

    s.InFileName = dir + "/" + DataName;
    s.DataFile.open(s.InFileName.str());
    s.DataOpen = 1;
    s.FileSize = static_cast<std::int64_t>(size);
    s.RecCount = countRecords(data, size, s.RecForm == RecordForm::Variable, s.RecLen, settings[1]);
    s.OutFileName = "FUZZDATc.dat";
    s.WorkDir = dir;

    const std::uint8_t options = settings[18];
    s.PartOn = (options & 1) ? 1 : 0;
    s.PartStart = settings[19] % 32;
    s.PartStop = settings[20] % 64;
    s.AvOn = (options & 2) ? 1 : 0;
    s.AvCount = 1 + settings[21] % 16;
    // At most about 16 split files, so that a run stays short.
    s.SplitCount = (options & 4) ? std::max<std::int32_t>(settings[22], s.RecCount / 16 + 1) : 0;
    if (s.RecForm == RecordForm::Variable) {
        const auto [window, width] = measure(data, size, settings[1]);
        s.ReadWindow = (settings[27] & 4) ? window : 0;
        s.FixedWidth = (settings[27] & 8) ? width : 0;
    }
}

// The rules that hold however the pass is written.
void checkRun(const ConversionSettings& settings, const std::string& input, const PassResult& result,
              const std::map<std::string, std::string>& files, const FuzzObserver& screen, bool older)
{
    for (const auto& [name, bytes] : files)
        check(!name.starts_with("."));  // no unfinished file left
    const bool finished = result.end == PassEnd::Finished;
    const bool said = std::find(screen.messages.begin(), screen.messages.end(), "DATDATEI FERTIG!") !=
                      screen.messages.end();
    check(said == finished);
    if (older && !finished && settings.splitCount == 0) {
        const auto kept = files.find(OutName);
        check(kept != files.end() && kept->second == Older);
    }
    if (settings.recForm == RecordForm::Fix && !settings.insertion.on() && !settings.runNoOn) {
        const std::size_t length =
            static_cast<std::size_t>(settings.recLen) + (settings.recEnd == RecordEnd::No ? 2 : 0);
        for (const auto& [name, bytes] : files)
            check(name == OutName && older ? true : bytes.size() % length == 0);
    }
    if (screen.escapeAt != 0 || older)
        return;
    const ReferenceResult model = ReferencePass(settings, input);
    check(model.end == result.end);
    check(model.messages == screen.messages);
    check(model.ctrlCount == result.run.ctrlCount);
    const std::map<std::string, std::string> expected(model.files.begin(), model.files.end());
    check(expected == files);
    const SelectionOptions& o = settings.selection;
    if (finished && settings.splitCount != 0 && !o.partOn && !o.avOn && !settings.runNoOn) {
        ConversionSettings whole = settings;
        whole.splitCount = 0;
        const ReferenceResult unsplit = ReferencePass(whole, input);
        std::string joined;
        for (const auto& [name, bytes] : model.files)
            joined += bytes;
        check(unsplit.files.size() == 1 && unsplit.files.front().second == joined);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize)
{
    if (inputSize < SettingsSize)
        return 0;
    static const WorkDirectory dir;
    dir.clear();
    const std::uint8_t* data = input + SettingsSize;
    const std::size_t size = inputSize - SettingsSize;
    {
        std::ofstream out(dir.path() + "/" + DataName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    static FuzzObserver screen;
    AppState& s = appState();
    resetToStartValues(s);
    screen.reset();
    screen.escapeAt = input[23] & 15;
    screen.stopYes = (input[23] & 16) != 0;
    std::vector<std::string> widths;
    setUp(input, data, size, dir.path(), widths);

    screen.decline = (input[27] & 2) != 0;
    const bool older = (input[27] & 1) != 0;
    if (older) {
        std::ofstream out(dir.path() + "/" + OutName, std::ios::binary | std::ios::trunc);
        out << Older;
    }
    screen.interval = (input[23] & 32) != 0 ? std::chrono::hours(1) : std::chrono::milliseconds(0);
    PrepareDataRun(screen);
    screen.messages.clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        ConversionSettings settings = SettingsFromState(s, (input[9] & 15) != 0 ? &widths : nullptr);
        if (input[26] != 0)
            settings.keepRanges.push_back({input[25] % 64, input[25] % 64 + input[26] % 16});
        settings.start = RunStateFromState(s);
        RecordSource source(s.DataFile);
        OutputTarget target = OutputTargetOf(settings);
        const PassResult result = RunDataPass(settings, source, target, screen);
        // The window's end message.
        if (result.end == PassEnd::Finished)
            screen.messages.push_back(FinishedText(result.shortRecord));
        checkRun(settings, text, result, dir.outputs(), screen, older);
    } catch (const platform::ConvertError&) {
        check(!std::filesystem::exists(dir.path() + "/" + OutName) || older);
    }
    check(s.DataFile.position() >= 0 && s.DataFile.position() <= s.FileSize);
    // The input is never touched.
    check(WorkDirectory::read(dir.path() + "/" + DataName) == text);
    s.DataFile.close();
    s.DataOpen = 0;
    return 0;
}
