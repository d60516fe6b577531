// Fuzz target: the dBase reader over arbitrary bytes, driving the table
// handle directly: open, every record read and split, the browser's steps,
// the info texts and the report, and the dBase conversion pass with arbitrary
// options.
//
// The first bytes of an input are the settings, the rest is the table file:
//   0  bits 0-1 the split's text (1: from the DOS code page), 2 run the
//      conversion pass, 3 leave deleted records out, 4 insert a text, 5 as
//      prefix (else suffix), 6 running numbers, 7 part of the table
//   1  bits 0-2 translation, 3 cross-section, 4-7 cross-section count
//   2  part start (low four bits) and stop (high four bits)
//   3  record number typed for go to (signed)
//   4  bits 0-1 the older output: none, overwritten, kept (the question
//      answered No), or none and a stop; bits 2-7 the Escape poll that stops
//
// Besides the sanitizers it stops on a broken rule: a record read of another
// length than the table's, a read that succeeds where the file holds no whole
// record or fails where it does, a position outside the table, a second
// handle on the same file that reads other bytes, the table or the data
// file's lengths and buffers changed by anything done with the table, a
// converted file other than the plain model of the pass gives, an older
// output replaced by a run that did not come to its end, a run that says it
// finished without a complete output.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "../tests/dbase/dbasepassmodel.h"
#include "convert/dbasepass.h"
#include "convert/convertfromstate.h"
#include "convert/passjob.h"
#include "dbase/dbasebrowse.h"
#include "dbase/dbaseinfo.h"
#include "dbase/dbasereader.h"
#include "dbase/dbasetable.h"
#include "platform/errors.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t SettingsSize = 5;
const char* const OlderOutput = "older output\r\n";

enum class Older { None, Overwritten, Kept, NoneStopped };
// Records read one by one beyond the ones the browser steps to.
constexpr std::int32_t MaxRecordsRead = 300;

class FuzzScreen : public platform::UserInterface {
public:
    std::string answer;

    void messageBox(const std::string&, const std::string&, platform::MsgIcon) override {}
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType,
                                      platform::MsgButtons buttons) override
    {
        return buttons == platform::MsgButtons::YesNo ? platform::MsgResult::Yes : platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string&) override { return answer; }
    void beep(int) override {}
    bool escapeDown() override { return false; }
};

// The pass's side of the person at the screen: the overwrite question
// declined as the input says, Escape at one look before a record, the stop
// question answered Yes. Every record is looked at, so that a stop comes
// where the model has it.
class FuzzObserver : public PassObserver {
public:
    bool declineOverwrite = false;
    int stopAtPoll = 0;  // 0: Escape is never down
    int polls = 0;

    bool progress(const Progress& progress) override
    {
        return !progress.beforeRecord || stopAtPoll == 0 || ++polls != stopAtPoll;
    }
    Answer ask(Question question, const std::string&) override
    {
        return question != Question::StopConversion && declineOverwrite ? Answer::No : Answer::Yes;
    }
    void report(const Event&) override {}
    [[nodiscard]] std::chrono::milliseconds progressInterval() const override { return std::chrono::milliseconds(0); }
};

// A directory of its own for the table, its report and the converted file,
// removed when the fuzzer ends.
class WorkDirectory {
public:
    WorkDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-dbase-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~WorkDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    [[nodiscard]] std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

const WorkDirectory& work()
{
    static const WorkDirectory directory;
    return directory;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Whether the file holds record n whole.
bool holdsRecord(const dbase::Table& t, std::int32_t n, std::size_t fileSize)
{
    return std::int64_t{t.HeaderLength} + std::int64_t{n} * t.RecordLength <= static_cast<std::int64_t>(fileSize);
}

// Every record up to 300, the last one and the one after it: a read succeeds
// exactly where the file holds the record whole, gives the record length, and
// a second handle on the same file reads the same bytes.
void readEveryRecord(dbase::Table& t, std::size_t fileSize)
{
    dbase::Table other = dbase::OpenTable(t.Name);
    dbase::Record record;
    dbase::Record again;
    const std::int32_t last = std::min(t.RecordCount, MaxRecordsRead);
    for (std::int32_t n = 1; n <= last; ++n) {
        const int code = dbase::ReadRecord(t, n, record);
        check((code == 0) == holdsRecord(t, n, fileSize));
        if (code != 0)
            break;
        check(std::cmp_equal(record.Bytes.size(), t.RecordLength));
        check(std::cmp_equal(record.Data().size(), t.DataLength()));
        check(dbase::ReadRecord(other, n, again) == 0 && again.Bytes == record.Bytes);
    }
    if (t.RecordCount >= 1)
        check((dbase::ReadRecord(t, t.RecordCount, record) == 0) == holdsRecord(t, t.RecordCount, fileSize));
    if (t.RecordCount < std::numeric_limits<std::int32_t>::max())
        check(dbase::ReadRecord(t, t.RecordCount + 1, record) == dbase::RecordBeyondCount);
    check(dbase::ReadRecord(t, 0, record) == dbase::RecordBeyondCount);
}

void checkPosition(const dbase::Table& t)
{
    check(t.Position == 0 ? t.RecordCount < 1 : t.Position >= 1 && t.Position <= t.RecordCount);
}

// The browser's steps: the position stays within the table, and every split
// gives at most 70 fields, as many as the table has, or none after a failed read.
void browseTable(dbase::Table& t, std::int8_t goTo, bool fromDos)
{
    std::vector<dbase::ShownField> fields;
    const auto split = [&] {
        const int code = dbase::SplitRecord(t, t.Position, fromDos, fields);
        const auto expected = static_cast<std::size_t>(std::min<int>(t.FieldCount, DbfRowCapacity));
        check(code == 0 ? fields.size() == expected : fields.empty());
        for (const dbase::ShownField& field : fields)
            check(field.value.size() <= DbfTextCapacity && field.name.size() <= 11);
    };
    if (dbase::StepOpen(t) == dbase::Edge::Last) {
        check(t.Position == 0 && !dbase::HasRecord(t));
        return;
    }
    checkPosition(t);
    split();
    for (int step = 0; step < 5; ++step) {
        const std::int32_t before = t.Position;
        const dbase::Edge edge = step < 2   ? dbase::StepForward(t)
                                 : step == 3 ? dbase::StepTo(t, std::int32_t{goTo} * 3)
                                             : dbase::StepBack(t);
        checkPosition(t);
        check(edge != dbase::Edge::None || step == 3 || t.Position - before == (step < 2 ? 1 : -1));
        split();
    }
}

void infoTexts(const dbase::Table& t)
{
    const DbfTexts none{};
    for (const std::string& line : dbase::InfoLines(t, t.FileSize))
        check(line.size() < 4096);
    for (const std::string& line : dbase::ReportLines(t, t.FileSize))
        check(line.size() < 4096);
    for (const std::string& line : dbase::RecordPrintLines(t, t.FileSize, none, none, 0))
        check(line.size() < 4096);
    dbase::WriteReport(t, work().file("TABLE.stb"));
}

void setOptions(const std::uint8_t* settings)
{
    AppState& s = appState();
    static const Translation translations[] = {
        Translation::None, Translation::AscToAns, Translation::AnsToAsc,
        Translation::EbcToAns, Translation::Customer, Translation::AnsToEbc,
        Translation::AscToEbc, Translation::EbcToAsc
    };
    s.TransName = translations[settings[1] & 7];
    s.KeepDeleted = (settings[0] & 8) ? 0 : 1;
    s.InsOn = (settings[0] & 16) ? 1 : 0;
    s.InsMode = (settings[0] & 32) ? InsertMode::Prefix : InsertMode::Suffix;
    s.InsText.fill('P');
    s.InsText.back() = 0;
    s.RunNoOn = (settings[0] & 64) ? 1 : 0;
    s.PartOn = (settings[0] & 128) ? 1 : 0;
    s.PartStart = s.PartOn ? (settings[2] & 15) : 0;
    s.PartStop = s.PartOn ? (settings[2] >> 4) : 0;
    s.AvOn = (settings[1] & 8) ? 1 : 0;
    s.AvCount = std::max(1, settings[1] >> 4);
    s.HexLogOn = 1;
    for (int b = 0; b < 256; ++b)
        s.CustomerTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(255 - b);
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const dbasemodel::ByteMap* mapFor(Translation t)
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

// The whole records the table file holds, as stored.
std::vector<std::string> storedRecords(const dbase::Table& t, const std::string& table)
{
    std::vector<std::string> records;
    const auto length = static_cast<std::size_t>(t.RecordLength);
    for (auto at = static_cast<std::size_t>(t.HeaderLength);
         at + length <= table.size() && std::cmp_less(records.size(), t.RecordCount); at += length)
        records.push_back(table.substr(at, length));
    return records;
}

// The run as the options set it, for the model.
dbasemodel::Run modelRun(const dbase::Table& t, const std::string& table, Older older, int stopAtPoll)
{
    const AppState& s = appState();
    dbasemodel::Run run;
    run.records = storedRecords(t, table);
    run.declared = t.RecordCount;
    run.partOn = s.PartOn == 1;
    run.partStart = s.PartStart;
    run.partStop = s.PartStop;
    run.avOn = s.AvOn == 1;
    run.avCount = s.AvCount;
    run.keepDeleted = s.KeepDeleted == 1;
    if (s.InsOn == 1)
        run.insert = s.InsMode == InsertMode::Prefix ? dbasemodel::Insert::Prefix : dbasemodel::Insert::Suffix;
    run.insText = std::string(s.InsText.data());
    run.map = mapFor(s.TransName);
    run.runNo = s.RunNoOn == 1;
    run.ebcdicDigits = s.TransName == Translation::AnsToEbc || s.TransName == Translation::AscToEbc;
    run.declined = older == Older::Kept;
    run.stopAtPoll = stopAtPoll;
    return run;
}

void convertTable(dbase::Table& t, const std::uint8_t* settings, const std::string& table)
{
    AppState& s = appState();
    setOptions(settings);
    const auto older = static_cast<Older>(settings[4] & 3);
    const int stopAtPoll = older == Older::NoneStopped ? 1 + (settings[4] >> 2) : 0;
    const std::string out = work().file("OUT.dat");
    std::filesystem::remove(out);
    if (older == Older::Overwritten || older == Older::Kept)
        std::ofstream(out, std::ios::binary) << OlderOutput;
    const dbasemodel::Result expected = dbasemodel::Expected(modelRun(t, table, older, stopAtPoll));

    FuzzObserver observer;
    observer.declineOverwrite = older == Older::Kept;
    observer.stopAtPoll = stopAtPoll;
    s.DbfOutFileName = out;
    const PassResult result = RunDbasePassFromState(t, observer);
    check(s.RunNoStart == 1);
    check((result.end == PassEnd::Finished) == expected.output.has_value());
    check(result.filesWritten.size() == (expected.output ? 1u : 0u));
    if (expected.output)
        check(readFile(out) == *expected.output);
    else if (older == Older::Overwritten || older == Older::Kept)
        check(readFile(out) == OlderOutput);
    else
        check(!std::filesystem::exists(out));
}

// Values the data file side holds; nothing done with a table may change them.
constexpr std::int32_t DataRecLen = 8;
constexpr unsigned char DataByte = 0x5A;

void setDataFileSide()
{
    AppState& s = appState();
    s.RecLen = DataRecLen;
    s.RecBuf.fill(DataByte);
    s.RecBuf2.fill(DataByte);
}

void checkDataFileSide()
{
    const AppState& s = appState();
    check(s.RecLen == DataRecLen);
    check(std::all_of(s.RecBuf.begin(), s.RecBuf.end(), [](unsigned char b) { return b == DataByte; }));
    check(std::all_of(s.RecBuf2.begin(), s.RecBuf2.end(), [](unsigned char b) { return b == DataByte; }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < SettingsSize)
        return 0;
    static FuzzScreen screen;
    AppState& s = appState();
    s.UI = &screen;
    resetToStartValues(s);

    const std::string tableName = work().file("TABLE.DBF");
    const std::string table(reinterpret_cast<const char*>(data + SettingsSize), size - SettingsSize);
    std::ofstream(tableName, std::ios::binary | std::ios::trunc) << table;
    setDataFileSide();
    dbase::Table t;
    try {
        t = dbase::OpenTable(tableName);
    } catch (const dbase::TableError& error) {
        check(error.code() != 0 && std::string(error.what()) == dbase::ErrorText(error.code()));
        check(readFile(tableName) == table);
        return 0;
    }
    checkDataFileSide();
    check(t.Name == tableName && t.FileSize == static_cast<std::int64_t>(table.size()));
    check(t.RecordLength >= 1 && t.RecordLength <= RecBufSize);
    check(t.FieldCount >= 0 && t.FieldCount <= dbase::MaxDescriptors && std::cmp_equal(t.FieldCount, t.Fields.size()));
    check(t.Buffer.size() == static_cast<std::size_t>(t.RecordLength));
    check(t.HeaderLength > 0 && std::cmp_less_equal(t.HeaderLength, dbase::MaxHeaderRead) && t.Position == 0);

    readEveryRecord(t, table.size());
    browseTable(t, static_cast<std::int8_t>(data[3]), (data[0] & 3) == 1);
    infoTexts(t);
    if (data[0] & 4)
        convertTable(t, data, table);
    checkDataFileSide();
    check(readFile(tableName) == table);
    return 0;
}
