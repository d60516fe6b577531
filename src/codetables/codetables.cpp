#include "codetables/codetables.h"

#include <algorithm>
#include <cstddef>
#include <exception>

#include "platform/filesys.h"

namespace {

constexpr unsigned char PastEndOfFile = 0x1A;  // what the character reader gives once the file ends
constexpr std::size_t InsTextMax = 255;        // InsText holds 255 characters and its terminator

void translate(const unsigned char* source, std::size_t count, const CodeTable& table,
               unsigned char* target)
{
    for (std::size_t i = 0; i < count; ++i)
        target[i] = table[source[i]];
}

// A dBase record only goes from the PC sets to EBCDIC or through the customer table.
const CodeTable* dbaseTable(const AppState& s)
{
    if (s.TransName == Translation::AscToEbc) return &s.AscToEbcTable;
    if (s.TransName == Translation::AnsToEbc) return &s.AnsToEbcTable;
    if (s.TransName == Translation::Customer) return &s.CustomerTable;
    return nullptr;
}

void returnToWorkDir()
{
    platform::setCurrentDir(appState().WorkDir);
}

const platform::CodePage* builtInHostPage = nullptr;

} // namespace

void UseBuiltInCodePage(const platform::CodePage* page)
{
    builtInHostPage = page;
}

std::optional<CodeTable> BuiltInCodeTable(const std::string& fileName)
{
    if (!builtInHostPage)
        return std::nullopt;
    const platform::CodePage& host = *builtInHostPage;
    const platform::CodePage& ansi = platform::ansiCodePage();
    const platform::CodePage& oem = platform::oemCodePage();
    if (fileName == "ebctoans.con")
        return platform::translationMap(host, ansi);
    if (fileName == "anstoebc.con")
        return platform::translationMap(ansi, host);
    if (fileName == "ebctoasc.con")
        return platform::translationMap(host, oem);
    if (fileName == "asctoebc.con")
        return platform::translationMap(oem, host);
    return std::nullopt;
}

const CodeTable* TableFor(Translation name, const AppState& s)
{
    switch (name) {
    case Translation::EbcToAsc: return &s.EbcToAscTable;
    case Translation::EbcToAns: return &s.EbcToAnsTable;
    case Translation::AscToEbc: return &s.AscToEbcTable;
    case Translation::AnsToEbc: return &s.AnsToEbcTable;
    case Translation::Customer: return &s.CustomerTable;
    default: return nullptr;
    }
}

void CloseTableFile()
{
    AppState& s = appState();
    s.TableFile.close();
    s.TableLoaded = 0;
}

bool LoadCodeTable(const std::string& fileName, CodeTable& table)
{
    AppState& s = appState();
    if (s.TableLoaded == 1)
        CloseTableFile();
    if (auto builtIn = BuiltInCodeTable(fileName)) {
        table = *builtIn;
        returnToWorkDir();
        return true;
    }

    platform::setCurrentDir(s.StartDir);
    try {
        if (!platform::fileExists(fileName)) {
            returnToWorkDir();
            return false;
        }
        s.TableFile.open(fileName);
        s.TableLoaded = 1;

        CodeTable entries;
        std::size_t filled = 0;
        while (filled < entries.size()) {
            const std::size_t n = s.TableFile.read(entries.data() + filled, entries.size() - filled);
            if (n == 0)
                break;
            filled += n;
        }
        std::fill(entries.begin() + static_cast<std::ptrdiff_t>(filled), entries.end(), PastEndOfFile);
        table = entries;
    } catch (...) {
        // The command ends with the error, but not in the start directory.
        (void)platform::trySetCurrentDir(s.WorkDir);
        throw;
    }
    returnToWorkDir();
    return true;
}

void TranslateRecord(const RecordBuffer& source)
{
    AppState& s = appState();
    const std::size_t count = bufferedRecordLength(appState());
    RecordBuffer record;  // the source may be RecBuf or RecBuf2 itself
    std::copy_n(source.begin(), count, record.begin());

    if (s.DataOpen == 1) {
        if (s.RecType == CharacterSet::Ebcdic)
            translate(record.data(), count, s.EbcToAnsTable, s.RecBuf2.data());
        if (const CodeTable* table = TableFor(s.TransName, s))
            translate(record.data(), count, *table, s.RecBuf.data());
    }
    if (s.DbfOpen == 1) {
        if (const CodeTable* table = dbaseTable(s))
            translate(record.data(), count, *table, s.RecBuf2.data());
    }
    returnToWorkDir();
}

void TranslateDelimiters()
{
    AppState& s = appState();
    const bool ebcdic = s.RecType == CharacterSet::Ebcdic;
    if (!isNoDelimiter(s.FieldDelim) && ebcdic)
        s.FieldDelimCh = s.EbcToAnsTable[s.FieldDelimCh];
    if (!isNoDelimiter(s.TextDelim)) {
        s.TextDelimCh = s.TextDelim.firstByte();
        if (ebcdic)
            s.TextDelimCh = s.EbcToAnsTable[s.TextDelimCh];
    }
    returnToWorkDir();
}

void TranslateInsertText()
{
    AppState& s = appState();
    if (s.RecType == CharacterSet::Ebcdic && s.InsOn == 1) {
        if (LoadCodeTable("anstoebc.con", s.AnsToEbcTable)) {
            const std::size_t count =
                static_cast<std::size_t>(std::clamp<int>(s.InsPos, 0, InsTextMax));
            for (std::size_t j = 0; j < count; ++j) {
                const auto ansi = static_cast<unsigned char>(s.InsText[j]);
                s.InsText[j] = static_cast<char>(s.AnsToEbcTable[ansi]);
            }
        } else {
            ui().messageBox("`anstoebc.con` nicht gefunden! ", "ERROR", platform::MsgIcon::Stop);
        }
    }
    CloseTableFile();
    returnToWorkDir();
}

void TranslateOnRead(const RecordBuffer& source)
{
    AppState& s = appState();
    const std::size_t count = bufferedRecordLength(appState());
    RecordBuffer record;  // usually RecBuf itself
    std::copy_n(source.begin(), count, record.begin());
    translate(record.data(), count, s.TranReadTable, s.RecBuf.data());
    returnToWorkDir();
}
