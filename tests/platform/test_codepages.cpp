// The built-in code pages: their names, IBM's line ends, every byte against
// Python's codecs and the C library's iconv, and the tables derived from them.

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/codepages.h"
#include "support/commandoutput.h"

namespace {

using platform::CodePage;

// One iconv conversion of single characters.
class Iconv {
public:
    // The arguments come as from, to, while iconv_open wants the target first.
    Iconv(const std::string& from, const std::string& to) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        // After a failed open m_cd holds the error value, which is no descriptor to close.
        if (ok())
            iconv_close(m_cd);
    }
    // The object owns its descriptor; a copy would close the same one a second time.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    [[nodiscard]] bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The whole output, or nothing when iconv refuses or only approximates.
    std::optional<std::string> convert(const std::string& input)
    {
        // Puts the descriptor back into its initial state, so that a refused input cannot affect
        // the next conversion on the same object.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string in = input;
        // Output beyond 64 bytes makes iconv fail and the result empty. The longest use here, a
        // random record, needs 40.
        std::array<char, 64> out{};
        char* inPtr = in.data();
        char* outPtr = out.data();
        std::size_t inLeft = in.size();
        std::size_t outLeft = out.size();
        // iconv returns -1 on an error and otherwise the number of characters it converted
        // irreversibly, so only 0 means that the output stands for exactly the input.
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) != 0 || inLeft != 0)
            return std::nullopt;
        return std::string(out.data(), outPtr);
    }

private:
    iconv_t m_cd;
};

std::string pageName(const CodePage& page)
{
    return std::string(page.iconvName);
}

TEST(CodePages, NamesAsUsersWriteThem)
{
    struct Case {
        const char* name;
        int number;  // 0: no page
    };
    // The refused names show that a number must match as a whole: neither a sign, a trailing
    // letter nor a space is let through, and 99999999999, too large for a 32-bit int, must not
    // wrap round to some page.
    const Case cases[] = {
        {"037", 37},      {"37", 37},          {"cp037", 37},   {"CP037", 37},    {"ibm-037", 37},
        {"IBM037", 37},   {"ccsid037", 37},    {"1141", 1141},  {"ibm-1141", 1141}, {"273", 273},
        {"cp1047", 1047}, {"1252", 1252},      {"cp1252", 1252}, {"windows-1252", 1252}, {"ansi", 1252},
        {"850", 850},     {"cp850", 850},      {"ascii", 850},  {"ASCII", 850},
        {"", 0},          {"038", 0},          {"cp", 0},       {"1141x", 0},     {"utf-8", 0},
        {"-37", 0},       {"ibm 037", 0},      {"99999999999", 0},
    };
    for (const Case& c : cases) {
        const CodePage* page = platform::findCodePage(c.name);
        EXPECT_EQ(page ? page->number : 0, c.number) << '"' << c.name << '"';
    }
}

TEST(CodePages, TheHostPagesAreTheListedOnes)
{
    std::set<int> host;
    for (const CodePage& page : platform::builtInCodePages())
        if (page.ebcdic())
            host.insert(page.number);
    const std::set<int> listed{37,   273,  277,  278,  280,  284,  285,  297,  500,  871, 1047,
                               1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149};
    // Comparing whole sets makes a page that is added fail here just as one that is lost, so the
    // list above has to change along with the built-in pages.
    EXPECT_EQ(host, listed);
    // The first 13 characters show the form of the list: ascending, separated by a comma and a
    // space, with 37 padded to three digits.
    EXPECT_EQ(platform::hostCodePageNames().substr(0, 13), "037, 273, 277");
    EXPECT_EQ(platform::ansiCodePage().number, 1252);
    EXPECT_EQ(platform::oemCodePage().number, 850);
}

// Every host page holds 256 different characters, with IBM's line ends.
TEST(CodePages, HostPagesAreWholeWithIbmLineEnds)
{
    for (const CodePage& page : platform::builtInCodePages()) {
        if (!page.ebcdic())
            continue;
        const std::set<char32_t> distinct(page.unicode.begin(), page.unicode.end());
        EXPECT_EQ(distinct.size(), 256u) << page.iconvName;
        // A single hole would still count as one distinct value among the 256, so the size alone
        // does not rule it out.
        EXPECT_FALSE(distinct.count(platform::NoCharacter)) << page.iconvName;
        EXPECT_EQ(page.unicode[0x25], U'\n') << page.iconvName;
        EXPECT_EQ(page.unicode[0x15], char32_t{0x85}) << page.iconvName;
        EXPECT_EQ(page.unicode[0x0D], U'\r') << page.iconvName;
        EXPECT_EQ(page.unicode[0x40], U' ') << page.iconvName;
        // 0x6F is the question mark in EBCDIC, as 0x3F is in the two PC pages below.
        EXPECT_EQ(platform::substituteOf(page), 0x6F) << page.iconvName;
    }
    EXPECT_EQ(platform::substituteOf(platform::ansiCodePage()), 0x3F);
    EXPECT_EQ(platform::substituteOf(platform::oemCodePage()), 0x3F);
}

// Python's decoding of the bytes 0 to 255 by each codec, as code points, in
// one run of python3; a codec Python lacks is left out, and so is all when
// there is no python3.
std::map<std::string, std::vector<char32_t>> pythonDecode(const std::vector<std::string>& codecs)
{
    std::string list;
    for (const std::string& codec : codecs)
        list += "'" + codec + "',";
    // The newlines and the one-space indents are Python syntax and must reach python3 as they are.
    // The script stands in double quotes for the shell, so codec names go in single quotes and
    // must hold no quote of either kind.
    const std::string command =
        "python3 -c \"import codecs\nfor c in [" + list +
        "]:\n try: print(c, ' '.join(str(ord(x)) for x in codecs.decode(bytes(range(256)), c)))\n"
        " except LookupError: pass\" 2>/dev/null";
    std::map<std::string, std::vector<char32_t>> decoded;
    const std::string text = CommandOutput(command);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string codec;
        in >> codec;
        // The entry is made from the first word of a line, so without output the map stays empty,
        // which the caller takes as the sign to skip.
        std::vector<char32_t>& points = decoded[codec];
        // Reading stops at the end of the line, when no further number can be extracted.
        for (unsigned long point = 0; in >> point;)
            points.push_back(static_cast<char32_t>(point));
    }
    return decoded;
}

// Where Python's codec and the C library's iconv, which the pages are made
// from, disagree. Python's cp273 has IBM's overline at 0xBC, glibc the macron:
// the program keeps iconv's, which Windows-1252 holds (0xAF), as the shipped
// tables do.
struct KnownDifference {
    int page;
    std::size_t byte;
    char32_t python;
};
constexpr KnownDifference knownDifferences[] = {{273, 0xBC, 0x203E}};

char32_t pythonWithoutKnownDifference(int page, std::size_t byte, char32_t python)
{
    // The page's own value is returned for a listed difference, so the comparison passes there.
    // Python's value has to match too: should cp273 decode 0xBC to anything but 0x203E, that value
    // is compared as usual.
    for (const KnownDifference& d : knownDifferences)
        if (d.page == page && d.byte == byte && d.python == python)
            return platform::findCodePage(std::to_string(page))->unicode[byte];
    return python;
}

TEST(CodePages, EveryHostByteIsWhatPythonDecodes)
{
    std::map<std::string, const CodePage*> pages;
    std::vector<std::string> codecs;
    for (const CodePage& page : platform::builtInCodePages()) {
        if (!page.ebcdic())
            continue;
        const std::string number = std::to_string(page.number);
        // Python writes these names with at least three digits: 37 becomes cp037, 1141 stays
        // cp1141. The size is tested first because 3 - 4 would wrap round in the unsigned type and
        // ask for a huge string.
        codecs.push_back("cp" + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number);
        // The address is used after this loop, so the pages must outlive it.
        pages[codecs.back()] = &page;
    }
    const auto python = pythonDecode(codecs);
    if (python.empty())
        GTEST_SKIP() << "python3 is missing or has none of the host pages";
    std::string missing;
    for (const auto& [codec, page] : pages) {
        const auto found = python.find(codec);
        if (found == python.end()) {
            // A codec that this Python lacks is reported at the end and does not fail the test.
            missing += " " + codec;
            continue;
        }
        // Stops the test on a wrong count, since the loop below reads all 256 entries.
        ASSERT_EQ(found->second.size(), 256u) << codec;
        for (std::size_t b = 0; b < 256; ++b)
            EXPECT_EQ(page->unicode[b], pythonWithoutKnownDifference(page->number, b, found->second[b]))
                << codec << " byte " << b;
    }
    std::cout << "[          ] checked against Python: " << python.size() << " pages; Python lacks:" << missing
              << '\n';
}

TEST(CodePages, EveryByteIsWhatIconvDecodes)
{
    for (const CodePage& page : platform::builtInCodePages()) {
        Iconv toUtf8(pageName(page), "UTF-8");
        ASSERT_TRUE(toUtf8.ok()) << page.iconvName;
        const platform::Utf8Bytes utf8 = platform::utf8Of(page);
        for (std::size_t b = 0; b < 256; ++b) {
            const auto expected = toUtf8.convert(std::string(1, static_cast<char>(b)));
            // EF BF BD is U+FFFD in UTF-8, which utf8Of must give for a byte without a character,
            // such as 0x81 in Windows-1252. ansiToUtf8 differs here: it keeps that byte as a C1
            // control.
            EXPECT_EQ(utf8[b], expected.value_or("\xEF\xBF\xBD")) << page.iconvName << " byte " << b;
        }
    }
}

// The derived tables are the tables iconv makes between the two pages, with
// the target's '?' where it lacks the character: make_code_tables' rule.
TEST(CodePages, DerivedTablesAreIconvsBetweenEveryHostAndPcPage)
{
    for (const CodePage& host : platform::builtInCodePages()) {
        if (!host.ebcdic())
            continue;
        for (const CodePage* pc : {&platform::ansiCodePage(), &platform::oemCodePage()}) {
            // Takes both directions for each pair of pages, host to PC and PC to host.
            for (const auto& [from, to] : {std::pair{&host, pc}, std::pair{pc, &host}}) {
                Iconv conversion(pageName(*from), pageName(*to));
                ASSERT_TRUE(conversion.ok());
                const platform::ByteMap map = platform::translationMap(*from, *to);
                for (std::size_t b = 0; b < 256; ++b) {
                    const auto image = conversion.convert(std::string(1, static_cast<char>(b)));
                    // An empty image means that iconv refused the byte or only approximated it; in
                    // both cases the target's own question mark is expected, 0x6F for a host page
                    // and 0x3F for a PC page.
                    const unsigned char expected = image && image->size() == 1
                                                       ? static_cast<unsigned char>((*image)[0])
                                                       : platform::substituteOf(*to);
                    EXPECT_EQ(map[b], expected) << from->iconvName << " -> " << to->iconvName << " byte " << b;
                }
            }
        }
    }
}

std::string fileBytes(const std::string& path)
{
    // Binary mode keeps bytes that look like line ends unchanged. A file that cannot be opened
    // reads as an empty string, so the comparison with a table fails.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CodePages, Page273GivesTheShippedTables)
{
    const CodePage& host = *platform::findCodePage("273");
    struct Shipped {
        const char* file;
        const CodePage& from;
        const CodePage& to;
    };
    const Shipped shipped[] = {
        {"ebctoans.con", host, platform::ansiCodePage()},
        {"anstoebc.con", platform::ansiCodePage(), host},
        {"ebctoasc.con", host, platform::oemCodePage()},
        {"asctoebc.con", platform::oemCodePage(), host},
    };
    for (const Shipped& s : shipped) {
        const platform::ByteMap map = platform::translationMap(s.from, s.to);
        // Compares the file as a whole, so a missing or surplus byte fails as well as a wrong one.
        EXPECT_EQ(std::string(map.begin(), map.end()), fileBytes(std::string(ZANDOR_DATA_DIR) + "/" + s.file))
            << s.file;
    }
}

// Random records of every host page: to a PC page and back gives each byte the
// PC page holds, and the record's UTF-8 read back through the page (iconv) is
// the record.
TEST(CodePages, RoundTripsOverRandomRecords)
{
    // The fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 random(20261225);
    for (const CodePage& host : platform::builtInCodePages()) {
        if (!host.ebcdic())
            continue;
        const platform::Utf8Bytes utf8 = platform::utf8Of(host);
        Iconv back("UTF-8", pageName(host));
        for (const CodePage* pc : {&platform::ansiCodePage(), &platform::oemCodePage()}) {
            const platform::ByteMap there = platform::translationMap(host, *pc);
            const platform::ByteMap home = platform::translationMap(*pc, host);
            for (int trial = 0; trial < 50; ++trial) {
                // The length runs from 1 to 40 bytes, so no record is empty.
                std::string record(1 + random() % 40, '\0');
                std::string text;
                for (char& c : record) {
                    c = static_cast<char>(random() % 256);
                    text += utf8[static_cast<unsigned char>(c)];
                }
                for (char c : record) {
                    const auto b = static_cast<unsigned char>(c);
                    // 0x3F from the map is ambiguous: it is either the substitute or a real
                    // question mark. Host byte 0x6F is '?' itself, so it counts as held and must
                    // come back as 0x6F; any other byte that gives 0x3F was lost and is left out.
                    const bool held = there[b] != 0x3F || host.unicode[b] == U'?';
                    if (held) {
                        ASSERT_EQ(home[there[b]], b) << host.iconvName << " via " << pc->iconvName;
                    }
                }
                // Converts the whole record in one call, which needs each host byte to have a
                // character of its own; two bytes sharing one could not both come back.
                ASSERT_EQ(back.convert(text), record) << host.iconvName;
            }
        }
    }
}

} // namespace
