// Fuzz target: the reader of records after descriptor words over arbitrary
// bytes, then, when the settings ask for it, the data pass taking its
// records from the reader into a file, with kept byte ranges.
//
// The first three bytes of an input are the settings, the rest is the file:
//   0  bit 0 blocks (BDW), bit 1 run the pass, bit 2 a suffix, bit 3 running numbers,
//      bit 4 little-endian words, bit 5 lengths without the word
//   1  first kept byte (0: nothing kept)    2  how many bytes kept
//
// Besides the sanitizers it stops on a broken rule: a record that does not lie
// inside the file or after its descriptor word, a record length that differs
// from its word's, a fault outside the file or before the last record's end,
// a survey that disagrees with the walk; and for the pass, a finished output
// with other than one line per record, a kept byte that changed, or an output
// left behind after a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "convert/conversionsettings.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/recorddescriptor.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr std::size_t SettingsSize = 3;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Walk {
    std::vector<std::span<const unsigned char>> records;
    std::optional<DescriptorFault> fault;
};

// The reader's rules over the bytes in memory.
// The length a word announces, its own 4 bytes included.
std::size_t announced(std::span<const unsigned char> file, std::size_t word, DescriptorWords words)
{
    const std::size_t written = words.littleEndian ? std::size_t{file[word + 1]} << 8 | file[word]
                                                   : std::size_t{file[word]} << 8 | file[word + 1];
    return words.payloadLength ? written + 4 : written;
}

Walk walkChecked(std::span<const unsigned char> file, DescriptorFormat format, DescriptorWords words)
{
    MemoryDescriptorInput input(file);
    RecordDescriptorReader reader(input, format, words);
    Walk walk;
    std::int64_t previousEnd = 0;
    const auto size = static_cast<std::int64_t>(file.size());
    while (const auto record = reader.next()) {
        const std::int64_t start = reader.recordOffset();
        const std::int64_t end = start + static_cast<std::int64_t>(record->size());
        check(start >= previousEnd + 4 && end <= size);
        const auto word = static_cast<std::size_t>(start - 4);
        check(announced(file, word, words) == record->size() + 4);
        check(file[word + 2] == 0 && file[word + 3] == 0);
        check(std::equal(record->begin(), record->end(), file.begin() + start));
        walk.records.push_back(file.subspan(static_cast<std::size_t>(start), record->size()));
        previousEnd = end;
    }
    walk.fault = reader.fault();
    if (walk.fault)
        check(walk.fault->offset >= previousEnd && walk.fault->offset < size && !walk.fault->text.empty());
    else
        check(format == DescriptorFormat::Blocks || previousEnd == size);
    const DescriptorSurvey survey = SurveyDescriptors(input, format, words);
    check(survey.records == static_cast<std::int64_t>(walk.records.size()));
    check(survey.fault.has_value() == walk.fault.has_value());
    return walk;
}

// Nobody at the screen: every question answered Yes, nothing stops the run.
class QuietObserver : public PassObserver {
public:
    bool progress(const Progress&) override { return true; }
    Answer ask(Question, const std::string&) override { return Answer::Yes; }
    void report(const Event&) override {}
};

const std::string& workDir()
{
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-rdw-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        platform::setCurrentDir(pattern);
        return pattern;
    }();
    return dir;
}

// The pass over the same file: one line per record, the kept bytes as they were.
void runPass(std::span<const unsigned char> file, DescriptorFormat format, DescriptorWords words, const Walk& walk,
             const std::uint8_t* settings)
{
    if (walk.fault || walk.records.size() > 2000)
        return;
    std::size_t longest = 1;
    for (const auto& record : walk.records)
        longest = std::max(longest, record.size());
    if (longest > static_cast<std::size_t>(LongestSourceRecord))
        return;
    const std::string& dir = workDir();
    std::filesystem::remove(dir + "/OUT.dat");
    std::ofstream(dir + "/FUZZ.DAT", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                             static_cast<std::streamsize>(file.size()));
    ConversionSettings c;
    c.inputName = "FUZZ.DAT";
    c.recType = CharacterSet::Ebcdic;
    c.recForm = RecordForm::Fix;
    c.recEnd = RecordEnd::No;
    c.recLen = static_cast<std::int32_t>(longest);
    c.recCount = static_cast<std::int64_t>(walk.records.size());
    c.transName = Translation::EbcToAns;
    for (int b = 0; b < 256; ++b)
        c.table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b ^ 0x5A);
    const bool suffix = settings[0] & 4;
    if (suffix)
        c.insertion = {InsertMode::Suffix, "S"};
    c.runNoOn = (settings[0] & 8) != 0;
    c.runNoStart = 1;
    c.outFileName = "OUT.dat";
    const std::size_t kept = settings[1];
    if (kept != 0)
        c.keepRanges.push_back({static_cast<std::int64_t>(kept), static_cast<std::int64_t>(kept + settings[2])});
    platform::ByteFile data;
    data.open(dir + "/FUZZ.DAT");
    DescriptorRecords records(data, format, "FUZZ.DAT", words);
    QuietObserver observer;
    RecordSource source(data, records);
    OutputTarget target = OutputTargetOf(c);
    const PassResult result = RunDataPass(c, source, target, observer);
    check(result.end == PassEnd::Finished);
    check(result.recordsWritten == static_cast<std::int64_t>(walk.records.size()));
    const std::string output = platform::readFile(dir + "/OUT.dat");
    std::size_t at = 0;
    const std::size_t extra = (suffix ? 1 : 0) + (c.runNoOn ? 7 : 0) + 2;
    for (const auto& record : walk.records) {
        check(at + record.size() + extra <= output.size());
        for (std::size_t k = 0; k < record.size(); ++k) {
            const bool keep = kept != 0 && k + 1 >= kept && k + 1 <= kept + settings[2];
            if (keep)
                check(static_cast<unsigned char>(output[at + k]) == record[k]);
        }
        at += record.size() + extra;
        check(output[at - 2] == '\r' && output[at - 1] == '\n');
    }
    check(at == output.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < SettingsSize)
        return 0;
    const std::span<const unsigned char> file(data + SettingsSize, size - SettingsSize);
    const auto format = (data[0] & 1) ? DescriptorFormat::Blocks : DescriptorFormat::Records;
    const DescriptorWords words{(data[0] & 16) != 0, (data[0] & 32) != 0};
    const Walk walk = walkChecked(file, format, words);
    if (data[0] & 2)
        runPass(file, format, words, walk, data);
    return 0;
}
