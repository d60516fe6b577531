/*
 * Supplies 256-entry byte maps and applies them to records and delimiters. A table comes from the
 * built-in host page if one is set, otherwise from a file. TableFor and DbaseTableFor pick one of
 * the tables already held in the program's state, and TranslateRecordImages applies the chosen
 * ones to a record. The built-in page is shared by the whole process, so it has to be set before
 * the tables that should use it are loaded.
 */
#include "codetables/codetables.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>

#include "platform/filesys.h"

namespace {

constexpr unsigned char PastEndOfFile = 0x1A;  // what the character reader gives once the file ends

const platform::CodePage* builtInHostPage = nullptr;

} // namespace

void UseBuiltInCodePage(const platform::CodePage* page)
{
    // Only the pointer is kept, so the page must outlive every later table lookup.
    builtInHostPage = page;
}

std::optional<CodeTable> BuiltInCodeTable(const std::string& fileName)
{
    if (!builtInHostPage)
        return std::nullopt;
    const platform::CodePage& host = *builtInHostPage;
    const platform::CodePage& ansi = platform::ansiCodePage();
    const platform::CodePage& oem = platform::oemCodePage();
    // Names are compared exactly, including case. Any other name yields nothing, and CodeTableIn
    // then looks for a file.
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

CodeTable ReadCodeTable(platform::ByteFile& file)
{
    CodeTable entries;
    std::size_t filled = 0;
    // A read may deliver fewer bytes than asked for, so it repeats until the table is full or a
    // read returns 0. A 200-byte file fills entries 0 to 199, and entries 200 to 255 get the
    // filler.
    while (filled < entries.size()) {
        const std::size_t n = file.read(entries.data() + filled, entries.size() - filled);
        if (n == 0)
            break;
        filled += n;
    }
    std::fill(entries.begin() + static_cast<std::ptrdiff_t>(filled), entries.end(), PastEndOfFile);
    return entries;
}

std::optional<CodeTable> CodeTableIn(const std::string& directory, const std::string& fileName)
{
    // The built-in table wins even when a file of that name exists, and the directory is not
    // looked at.
    if (auto builtIn = BuiltInCodeTable(fileName))
        return builtIn;
    const std::string path = (std::filesystem::path(directory) / fileName).string();
    if (!platform::fileExists(path))
        return std::nullopt;
    platform::ByteFile file;
    file.open(path);
    return ReadCodeTable(file);
}

const CodeTable* TableFor(Translation name, const AppState& s)
{
    // The result points into s, so it is valid only while s lives and shows later changes to that
    // table.
    switch (name) {
    case Translation::EbcToAsc: return &s.EbcToAscTable;
    case Translation::EbcToAns: return &s.EbcToAnsTable;
    case Translation::AscToEbc: return &s.AscToEbcTable;
    case Translation::AnsToEbc: return &s.AnsToEbcTable;
    case Translation::Customer: return &s.CustomerTable;
    default: return nullptr;
    }
}

const CodeTable* DbaseTableFor(Translation name, const AppState& s)
{
    if (name == Translation::AscToEbc || name == Translation::AnsToEbc || name == Translation::Customer)
        return TableFor(name, s);
    return nullptr;
}

void TranslateBytes(const unsigned char* source, std::size_t count, const CodeTable& table, unsigned char* target)
{
    for (std::size_t i = 0; i < count; ++i)
        target[i] = table[source[i]];
}

void TranslateRecordImages(const RecordBuffer& source, std::size_t count, const RecordTranslation& how,
                           RecordBuffer& output, RecordBuffer& display)
{
    count = std::min(count, source.size());
    RecordBuffer record;  // the source may be one of the images itself
    // Translating from a copy matters when source is display: the first translation would
    // overwrite bytes that the second still has to read for output.
    std::copy_n(source.begin(), count, record.begin());
    if (how.dataOpen) {
        if (how.ebcdic && how.ebcdicToAnsi)
            TranslateBytes(record.data(), count, *how.ebcdicToAnsi, display.data());
        if (how.dataTable)
            TranslateBytes(record.data(), count, *how.dataTable, output.data());
    }
    // Runs last, so if both sources are open and have display tables, the dBase translation is
    // what stays in display.
    if (how.dbaseOpen && how.dbaseTable)
        TranslateBytes(record.data(), count, *how.dbaseTable, display.data());
}

DelimiterBytes TranslatedDelimiters(const Text<1>& fieldDelim, const Text<1>& textDelim, DelimiterBytes bytes,
                                    bool ebcdic, const CodeTable& ebcdicToAnsi)
{
    // The field byte is translated from the value passed in, so feeding a result back in would
    // translate it twice. The text byte starts afresh from textDelim each time and does not have
    // that problem.
    if (!isNoDelimiter(fieldDelim) && ebcdic)
        bytes.field = ebcdicToAnsi[bytes.field];
    if (!isNoDelimiter(textDelim)) {
        bytes.text = textDelim.firstByte();
        if (ebcdic)
            bytes.text = ebcdicToAnsi[bytes.text];
    }
    return bytes;
}
