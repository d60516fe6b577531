// Fuzz target: measuring a data file and paging through it in the viewer,
// over arbitrary bytes with arbitrary file types, delimiters and answers.
//
// The first bytes of an input are the settings, the rest is the data file:
//   0  file type: bits 0-1 character set, 2 variable, 3 CR/LF, 4 fixed output, 5 translate on read
//   1  record delimiter
//   2  typed record length, low byte    3  high byte (signed)
//   4  bit 0: a second, valid length after a refused one
//   5  page operations, two bits each: next, previous, go to, next record
//   6  record number typed for go to (signed, scaled)
//   7  seed of the code tables
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "state/appstate.h"
#include "input/scandatafile.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "viewers/viewersfromstate.h"

namespace {

constexpr std::size_t SettingsSize = 8;

// Answers input boxes from the settings; after two answers only the empty
// text, which ends the command, so that every run ends.
class FuzzScreen : public platform::UserInterface {
public:
    std::vector<std::string> answers;

    void messageBox(const std::string&, const std::string&, platform::MsgIcon) override {}
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType, platform::MsgButtons) override
    {
        return platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        if (m_next < answers.size())
            return answers[m_next++];
        return defaultValue;
    }
    void beep(int) override {}
    bool escapeDown() override { return false; }

    void reset(std::vector<std::string> next)
    {
        answers = std::move(next);
        m_next = 0;
    }

private:
    std::size_t m_next = 0;
};

// A directory of its own for the data file, removed when the fuzzer ends.
// The current directory stays where the fuzzer was started, so that crash
// files land there.
class DataDirectory {
public:
    DataDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-scan-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        m_file = m_path + "/FUZZDATA.DAT";
    }
    ~DataDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;

    [[nodiscard]] const std::string& file() const { return m_file; }

private:
    std::string m_path;
    std::string m_file;
};

const std::string& dataFileName()
{
    static const DataDirectory directory;
    return directory.file();
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What every page must keep to, whatever the file.
void checkPage(const ViewPage& page)
{
    const AppState& s = appState();
    for (const std::string& line : page.lines)
        check(line.size() <= 255);
    check(s.ViewChunkCount >= 1 && s.ViewChunkCount <= 8);
    check(s.ViewDelimPos >= 0 && s.ViewDelimPos <= RecBufSize);
    check(s.FilePos >= 0);
    check(s.DataFile.position() == s.FilePos);
}

// The longest-record walk, byte by byte: each record looked for in the
// RecBufSize bytes from its start; the walk stops at a longer one.
struct WalkModel {
    std::int64_t records = 0;
    std::size_t longest = 0;
    std::size_t window = 0;
    std::size_t fixedData = 0;
};

WalkModel walkModel(const std::string& bytes, char delimiter)
{
    WalkModel model;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t bound = std::min<std::size_t>(bytes.size(), pos + RecBufSize);
        std::size_t p = pos;
        while (p < bound && bytes[p] != delimiter)
            ++p;
        const bool delimited = p < bound;
        const std::size_t length = p - pos;
        if (length > RecBufSize - 1)
            break;
        ++model.records;
        model.longest = std::max(model.longest, length);
        model.window = std::max(model.window, length + (delimited ? 1 : 0));
        const bool cr = delimiter == '\n' && delimited && length > 0 && bytes[p - 1] == '\r';
        model.fixedData = std::max(model.fixedData, length - (cr ? 1 : 0));
        pos = p + (delimited ? 1 : 0);
    }
    return model;
}

void runPageOperations(FuzzScreen& screen, unsigned operations, std::int8_t goToNumber)
{
    AppState& s = appState();
    checkPage(ViewFirstPage());
    for (int i = 0; i < 4; ++i, operations >>= 2) {
        try {
            switch (operations & 3) {
            case 0: checkPage(ViewNextPage()); break;
            case 1: checkPage(ViewPreviousPage()); break;
            case 2: {
                screen.reset({std::to_string(std::int64_t{goToNumber} * 997)});
                if (auto page = ViewGoTo())
                    checkPage(*page);
                break;
            }
            case 3:
                ViewNextRecord();
                check(s.DataFile.position() == s.FilePos);
                break;
            }
        } catch (const platform::ConvertError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < SettingsSize)
        return 0;
    const std::string& fileName = dataFileName();
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + SettingsSize),
                  static_cast<std::streamsize>(size - SettingsSize));
    }

    static FuzzScreen screen;
    AppState& s = appState();
    s.UI = &screen;
    resetToStartValues(s);

    const std::uint8_t type = data[0];
    static const CharacterSet characterSets[] = {
        CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic,
        CharacterSet::Ansi
    };
    s.RecType = characterSets[type & 3];
    s.RecForm = (type & 4) ? RecordForm::Variable : RecordForm::Fix;
    s.RecEnd = (type & 8) ? RecordEnd::Yes : RecordEnd::No;
    s.MakeFix = (type & 16) ? 1 : 0;
    s.TransRead = (type & 32) ? 1 : 0;
    s.RecDelim = std::string(1, static_cast<char>(data[1]));
    for (int b = 0; b < 256; ++b) {
        s.EbcToAnsTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b ^ data[7]);
        s.TranReadTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b + data[7]);
    }
    const auto typedLength = static_cast<std::int16_t>(data[2] | (data[3] << 8));
    screen.reset({std::to_string(typedLength), (data[4] & 1) ? "100" : ""});
    s.InFileName = fileName;
    s.FileTitle = "FUZZDATA.DAT";

    try {
        ScanDataFile();
    } catch (const platform::ConvertError&) {
        return 0;  // the open command ends; the viewer is not created
    }
    check(s.RecLen >= 1 && s.RecLen <= RecBufSize);
    check(s.RecCount >= 0 && s.RecCount <= s.FileSize);
    check(s.ViewLines >= 0 && s.ViewLines <= 15 && s.ViewLines <= s.RecCount);
    check(s.FilePos == 0 && s.DataFile.position() == 0);
    const std::string bytes(reinterpret_cast<const char*>(data) + SettingsSize, size - SettingsSize);
    if (s.RecForm == RecordForm::Variable) {
        const WalkModel model = walkModel(bytes, static_cast<char>(s.RecDelim.firstByte()));
        check(s.RecCount == model.records);
        check(s.ReadWindow == static_cast<std::int32_t>(model.window) && s.ReadWindow <= RecBufSize);
        check(s.FixedWidth == static_cast<std::int32_t>(model.fixedData + 2));
        check(s.RecLen >= static_cast<std::int32_t>(std::min<std::size_t>(model.longest + 1, RecBufSize)));
    } else {
        // Fixed records keep their length, make-fixed or not.
        check(s.ReadWindow == s.RecLen && s.FixedWidth == 0);
        check(s.RecCount == s.FileSize / s.RecLen);
    }
    {
        std::ifstream in(fileName, std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        check(after == bytes);  // the input is never changed
    }

    runPageOperations(screen, data[5], static_cast<std::int8_t>(data[6]));
    return 0;
}
