// Fuzz target: the record viewer and the position ruler on arbitrary bytes
// with an arbitrary geometry (record length, read window, delimiter), and the
// output-name rule on arbitrary file titles.
//
// The first bytes of an input are the settings, the rest is the data file:
//   0  bits 0-1 character set, 2 variable records, 3 fixed output, 4 translate on read
//   1  record delimiter
//   2  record length, low byte     3  high bits (length 1 to 2047, kept to the buffers)
//   4  read window, low byte       5  high bits (0: none measured)
//   6  ruler moves, one bit each: right or left
//   7  length of the file title taken from the data's start (0 to 31 bytes)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "input/openfile.h"
#include "platform/errors.h"
#include "state/appstate.h"
#include "viewers/ruler.h"
#include "viewers/viewersfromstate.h"

namespace {

constexpr std::size_t SettingsSize = 8;
constexpr std::size_t ChunkSize = 255;
constexpr std::size_t RulerWindowLength = 51;

class QuietScreen : public platform::UserInterface {
public:
    void messageBox(const std::string&, const std::string&, platform::MsgIcon) override {}
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType, platform::MsgButtons) override
    {
        return platform::MsgResult::Ok;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        return defaultValue;
    }
    void beep(int) override {}
    bool escapeDown() override { return false; }
};

// A directory of its own for the data file, removed when the fuzzer ends.
class DataDirectory {
public:
    DataDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-viewer-XXXXXX").string();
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

bool startsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The output name is the title with at most its second character and an
// extension of a dot and one to three characters taken away, never cut
// inside a UTF-8 character.
void checkOutputName(const std::string& title)
{
    const std::string base = OutputBaseName(title);
    check(base.size() <= title.size());
    // A title need not be valid UTF-8: its first byte always starts a character.
    std::size_t characters = title.empty() ? 0 : 1;
    for (std::size_t i = 1; i < title.size(); ++i)
        characters += startsCharacter(title[i]) ? 1 : 0;
    std::string shortened = title;
    if (characters > 11) {
        std::size_t second = 1;
        while (second < shortened.size() && !startsCharacter(shortened[second]))
            ++second;
        std::size_t third = second + 1;
        while (third < shortened.size() && !startsCharacter(shortened[third]))
            ++third;
        shortened.erase(second, third - second);
    }
    check(shortened.compare(0, base.size(), base) == 0);
    const std::string removed = shortened.substr(base.size());
    if (!removed.empty()) {
        check(removed.front() == '.');
        check(removed.find('.', 1) == std::string::npos);
        std::size_t removedCharacters = 0;
        for (char c : removed)
            removedCharacters += startsCharacter(c) ? 1 : 0;
        check(removedCharacters <= 4);
    }
    if (title.find('.') == std::string::npos)
        check(base == shortened);
}

// One record as the viewer formed it: bounded lines, and a position that
// moves on by what the record took from the file.
void checkRecord(const std::vector<unsigned char>& file, std::int64_t start, bool delimited)
{
    const AppState& s = appState();
    const std::size_t window = ViewRecordLength();
    check(window <= static_cast<std::size_t>(RecBufSize));
    check(s.ViewChunkCount >= 1 && s.ViewChunkCount <= 8);
    for (int k = 1; k <= s.ViewChunkCount; ++k)
        check(s.ViewChunks[static_cast<std::size_t>(k)].size() <= ChunkSize);
    check(s.DataFile.position() == s.FilePos);
    const auto size = static_cast<std::int64_t>(file.size());
    const std::int64_t got = std::min<std::int64_t>(static_cast<std::int64_t>(window), std::max<std::int64_t>(0, size - start));
    if (!delimited) {
        check(s.FilePos == start + got);
        return;
    }
    // Zero bytes are blanks before the delimiter is looked for, so a zero
    // delimiter never ends a record.
    const unsigned char blank = s.RecType == CharacterSet::Ebcdic ? 0x40 : 0x20;
    auto readByte = [&](std::int64_t j) {
        const unsigned char b = file[static_cast<std::size_t>(start + j)];
        return b == 0 ? blank : b;
    };
    const std::int64_t delimPos = s.ViewDelimPos;
    check(delimPos >= 0 && delimPos <= got);
    const bool found = delimPos < got && readByte(delimPos) == s.RecDelim.firstByte();
    check(s.FilePos == start + delimPos + (found ? 1 : 0));
    check(found || delimPos == got);
    // The delimiter is the first one in the record.
    for (std::int64_t j = 0; j < delimPos; ++j)
        check(readByte(j) != s.RecDelim.firstByte());
    // The viewer keeps the record, and nothing after it, in RecBuf2.
    for (std::size_t j = static_cast<std::size_t>(delimPos); j < s.RecBuf2.size(); ++j)
        check(s.RecBuf2[j] == 0);
}

// The ruler's window stays inside the record buffer and shows RecBuf2 there.
void checkRuler(unsigned moves)
{
    (void)RulerStart();
    const AppState& s = appState();
    for (int i = 0; i < 8; ++i, moves >>= 1) {
        const std::string shown = (moves & 1) ? RulerMoveRight() : RulerMoveLeft();
        check(s.RulerOffset >= 0 && static_cast<std::size_t>(s.RulerOffset) <= ViewRecordLength());
        check(shown.size() <= RulerWindowLength);
        const auto offset = static_cast<std::size_t>(s.RulerOffset);
        for (std::size_t j = 0; j < shown.size(); ++j)
            check(static_cast<unsigned char>(shown[j]) == s.RecBuf2[offset + j]);
    }
}

void setUp(const std::uint8_t* settings)
{
    AppState& s = appState();
    const std::uint8_t type = settings[0];
    static const CharacterSet characterSets[] = {CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic,
                                                 CharacterSet::Ansi};
    s.RecType = characterSets[type & 3];
    s.RecForm = (type & 4) ? RecordForm::Variable : RecordForm::Fix;
    s.MakeFix = (type & 8) ? 1 : 0;
    s.TransRead = (type & 16) ? 1 : 0;
    s.RecDelim = std::string(1, static_cast<char>(settings[1]));
    s.RecLen = std::clamp(settings[2] | ((settings[3] & 7) << 8), 1, RecBufSize);
    s.ReadWindow = settings[4] | ((settings[5] & 7) << 8);
    for (int b = 0; b < 256; ++b) {
        s.EbcToAnsTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(255 - b);
        s.TranReadTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < SettingsSize)
        return 0;
    const std::vector<unsigned char> file(data + SettingsSize, data + size);
    checkOutputName(std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(
                                                              std::min<std::size_t>(file.size(), data[7] & 31))));

    const std::string& fileName = dataFileName();
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    static QuietScreen screen;
    AppState& s = appState();
    s.UI = &screen;
    resetToStartValues(s);
    setUp(data);
    s.DataFile.open(fileName);
    s.DataOpen = 1;
    s.FileSize = s.DataFile.size();
    const bool delimited = s.MakeFix == 1 || s.RecForm == RecordForm::Variable;

    // Record by record to the end: every step moves on, so the walk ends.
    for (int steps = 0; s.FilePos < s.FileSize && steps <= static_cast<int>(file.size()); ++steps) {
        const std::int64_t start = s.FilePos;
        s.ViewChunkCount = 1;
        ViewNextRecord();
        checkRecord(file, start, delimited);
        check(s.FilePos > start);
        checkRuler(data[6]);
    }
    check(s.FilePos >= s.FileSize);
    s.DataFile.close();
    s.DataOpen = 0;
    return 0;
}
