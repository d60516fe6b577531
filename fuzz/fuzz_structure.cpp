// Fuzz target: the field-structure scan over arbitrary bytes with arbitrary
// delimiters, character sets, read translation and record counts, checked
// against a plain byte-by-byte walk of the same rules.
//
// The first bytes of an input are the settings, the rest is the data file:
//   0  bits 0-1 character set, 2 translate on read, 3 error log, 4 text delimiter blank (else empty)
//   1  record delimiter
//   2  field delimiter (a blank is none)
//   3  seed of the code tables
//   4  record count: 0 counts the record delimiters plus one, else the byte itself
//   5, 6  RecLen for the read translation (low byte first, cut to 0..4095)
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/filesys.h"
#include "state/appstate.h"
#include "structure/fieldstructure.h"
#include "structure/structurefromstate.h"

namespace {

constexpr std::size_t SettingsSize = 7;

class FuzzScreen : public platform::UserInterface {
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

class FuzzDisplay : public StructureScanDisplay {
public:
    void ShowMaxFieldCount(std::string_view) override {}
    void ShowRecordNo(std::int32_t) override {}
    void AddStatusLine(std::string_view) override {}
    void AddWidthLine(std::string_view) override { ++widthLines; }
    void StopTimer() override {}
    int widthLines = 0;
};

// The data file's directory, also current while the scan writes its files.
class DataDirectory {
public:
    DataDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-structure-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~DataDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const DataDirectory& dataDirectory()
{
    static const DataDirectory directory;
    return directory;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What the scan must find, walked byte by byte on the whole file in memory.
struct Expected {
    std::array<int, MaxFields + 1> widths{};
    int maxFieldCount = 1;
    int wrongRecords = 0;
};

Expected walk(const std::vector<unsigned char>& file, const AppState& s)
{
    Expected e;
    const unsigned char delimiter = s.RecDelim.firstByte();
    const bool noField = s.FieldDelim.empty() || s.FieldDelim == " ";
    const unsigned char field = s.FieldDelim.firstByte();
    std::int64_t pos = 0;
    int L = 0, M = 1, r = 1, F1 = 0, c = 0;
    const auto size = static_cast<std::int64_t>(file.size());
    // A record delimiter as the very first byte belongs to record 1, which
    // is looked for in the RecBufSize bytes after it.
    if (size > 0 && file[0] == delimiter)
        pos = 1;
    bool any = false;
    while (pos < size && r <= s.RecCount) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(RecBufSize, size - pos));
        std::vector<unsigned char> record(file.begin() + pos, file.begin() + pos + static_cast<std::int64_t>(n));
        std::size_t k = 0;
        any = true;
        // Read translation translates the record whole.
        if (s.TransRead == 1)
            for (std::size_t i = 0; i < n; ++i)
                record[i] = s.TranReadTable[record[i]];
        const auto isDelimiter = [&](std::size_t i) { return i >= n || record[i] == delimiter; };
        int f = 1;
        while (!isDelimiter(k)) {
            if ((!noField && record[k] == field) || isDelimiter(k + 1)) {
                if (f <= MaxFields)
                    e.widths[static_cast<std::size_t>(f)] = std::max(e.widths[static_cast<std::size_t>(f)], L);
                L = 0;
                if (!isDelimiter(k + 1))
                    ++f;
            }
            c = f;
            ++k;
            ++L;
            M = std::max(M, c);
            if (r == 1)
                F1 = f;
        }
        if (r > 1 && c != F1)
            ++e.wrongRecords;
        ++r;
        pos += static_cast<std::int64_t>(k) + (k < n ? 1 : 0);
    }
    // The one delimiter of a file that holds nothing else is an empty record 1.
    if (!any && pos == 1 && s.RecCount >= 1)
        any = true;
    // A file without records has no fields.
    e.maxFieldCount = any ? std::min(M, MaxFields) : 0;
    return e;
}

std::int32_t countRecords(const std::vector<unsigned char>& file, unsigned char delimiter)
{
    return static_cast<std::int32_t>(std::count(file.begin(), file.end(), delimiter)) + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < SettingsSize)
        return 0;
    const std::string& dir = dataDirectory().path();
    const std::string fileName = dir + "/FUZZDATA.DAT";
    const std::vector<unsigned char> file(data + SettingsSize, data + size);
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    static FuzzScreen screen;
    AppState& s = appState();
    s.UI = &screen;
    resetToStartValues(s);

    const std::uint8_t flags = data[0];
    static const CharacterSet characterSets[] = {
        CharacterSet::Ansi, CharacterSet::Ascii, CharacterSet::Ebcdic,
        CharacterSet::Ansi
    };
    s.RecType = characterSets[flags & 3];
    s.TransRead = (flags & 4) ? 1 : 0;
    s.ErrLogOn = (flags & 8) ? 1 : 0;
    s.TextDelim = (flags & 16) ? " " : "";
    s.RecDelim = std::string(1, static_cast<char>(data[1]));
    s.FieldDelim = std::string(1, static_cast<char>(data[2]));
    for (int b = 0; b < 256; ++b) {
        s.EbcToAnsTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b ^ data[3]);
        s.TranReadTable[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b + data[3]);
    }
    s.RecCount = data[4] == 0 ? countRecords(file, data[1]) : data[4];
    s.RecLen = (data[5] | (data[6] << 8)) & 0xFFF;

    const std::string startDir = platform::currentDir();
    platform::setCurrentDir(dir);
    s.WorkDir = dir;
    s.InFileName = fileName;
    s.DataFileName = fileName;
    s.StructFileName = "FUZZDATA.std";
    s.DataFile.open(fileName);
    s.DataOpen = 1;
    s.FileSize = s.DataFile.size();

    const Expected expected = walk(file, s);
    const Flag errorLog = s.ErrLogOn;
    FuzzDisplay display;
    // Buffers as small as the walk allows, so that records meet their edges.
    StructureScanWay way;
    way.buffer = 4096;
    check(ScanFieldStructure(display, way));

    check(s.MaxFieldCount == expected.maxFieldCount);
    int sum = 0;
    for (int n = 1; n <= MaxFields; ++n) {
        check(s.FieldWidths[static_cast<std::size_t>(n)] == expected.widths[static_cast<std::size_t>(n)]);
        if (n <= s.MaxFieldCount)
            sum += expected.widths[static_cast<std::size_t>(n)];
    }
    check(s.RecLen == std::min(sum, RecBufSize));
    check(display.widthLines == s.MaxFieldCount);
    check(s.ScanDone == 1 && s.FilePos == 0 && s.DataFile.position() == 0 && s.RecNo == 1);
    check(s.FieldDelim.size() == 1 && s.TextDelim.size() == (flags & 16 ? 1u : 0u));
    const std::vector<std::string> structure = platform::readLines(s.StructFileName.str());
    check(structure.size() == 5u + static_cast<std::size_t>(s.MaxFieldCount) + (flags & 16 ? 8u : 6u));
    if (errorLog == 1) {
        const std::vector<std::string> log = platform::readLines("Error.log");
        check(!log.empty() && log.back() == "falsche S\xE4tze    :  " + std::to_string(expected.wrongRecords));
        check(s.ErrLogOn == 0);
    }

    s.DataFile.close();
    s.DataOpen = 0;
    platform::setCurrentDir(startDir);
    return 0;
}
