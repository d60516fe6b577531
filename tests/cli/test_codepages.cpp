// zandor-convert with the built-in host code pages (--codepage), UTF-8 output
// (--to utf-8), LF line ends (--eol lf), the running number's digits in the
// output's code set and from a start of its own for dBase tables.
#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "clirun.h"
#include "platform/codepages.h"
#include "support/tempdir.h"

namespace {

// One iconv conversion of a whole text; nothing when iconv refuses any of it.
std::optional<std::string> iconvText(const std::string& from, const std::string& to, const std::string& text)
{
    // iconv_open takes the target first, then the source, the reverse of this function's
    // parameters.
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in = text;
    // A character takes at most four bytes in UTF-8, so four times the input is enough for
    // one-byte code sets. The 16 more keep the buffer from being empty.
    std::string out(4 * text.size() + 16, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    // iconv moves both pointers on and counts both rests down, so it needs variables of its own
    // and a copy of the text it may point into.
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // The result is the number of characters converted irreversibly, or -1 for an error. Only zero
    // with no input left over counts as an exact conversion.
    if (result != 0 || inLeft != 0)
        return std::nullopt;
    // outLeft is the room not used, so this cuts the buffer to what was written.
    out.resize(out.size() - outLeft);
    return out;
}

// Byte by byte as make_code_tables makes a table: the same character, or '?'.
std::string iconvBytes(const std::string& from, const std::string& to, const std::string& bytes, char mark)
{
    std::string out;
    for (char b : bytes) {
        const auto image = iconvText(from, to, std::string(1, b));
        out += image && image->size() == 1 ? (*image)[0] : mark;
    }
    return out;
}

// Byte b stands at position b. As data this tries every value once; written as a code table it
// maps each byte to itself.
std::string allBytes()
{
    std::string bytes(256, '\0');
    for (std::size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = static_cast<char>(b);
    return bytes;
}

// Page numbers are given with at least three digits: 37 becomes "037", 1140 stays. The size is
// tested first because 3 - n.size() is unsigned and would wrap round for four digits.
std::string number(const platform::CodePage& page)
{
    const std::string n = std::to_string(page.number);
    return std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n;
}

// Every host page: its 256 bytes as one record to ANSI, to 850 and to UTF-8,
// as iconv converts them, and back from ANSI and 850 to the page. A zero byte
// is a blank before translation, as in every run.
TEST(CliCodePages, EveryPageToAnsiAsciiUtf8AndBack)
{
    TempDir dir;
    std::string host = allBytes();
    dir.write("HOST.DAT", host);
    // Changed only after the file was written: the file keeps its zero byte, while the expected
    // text has the EBCDIC blank 0x40 that the run makes of it.
    host[0] = 0x40;
    for (const platform::CodePage& page : platform::builtInCodePages()) {
        if (!page.ebcdic())
            continue;
        const std::string name(page.iconvName);
        // Fixed records of 256 bytes without line ends, so bytes that look like one are data. The
        // output names are used again for the next page, hence --force.
        const std::vector<std::string> fixed{"-q", "-t", "ebcdic", "-f", "256", "--crlf", "no", "--force",
                                             "--codepage", number(page)};
        struct Target {
            const char* table;
            const char* iconvName;
        };
        // iconv's name has to be that of the table's PC side: ANSI is CP1252 here and ASCII is
        // code page 850.
        for (const Target& target : {Target{"ebctoans", "CP1252"}, Target{"ebctoasc", "IBM850"}}) {
            std::vector<std::string> there = fixed;
            there.insert(there.end(), {"-T", target.table, "-o", "PC.TXT", "HOST.DAT"});
            ASSERT_EQ(RunCli(dir.path(), there).status, 0) << name << ' ' << target.table;
            const std::string pc = dir.read("PC.TXT");
            ASSERT_EQ(pc, iconvBytes(name, target.iconvName, host, '?') + "\r\n") << name << ' ' << target.table;

            // Takes off the CR LF written after the record, so that the way back starts from
            // exactly 256 bytes.
            dir.write("PC.DAT", pc.substr(0, 256));
            const std::string type = target.iconvName == std::string("CP1252") ? "ansi" : "ascii";
            const std::string back = type == "ansi" ? "anstoebc" : "asctoebc";
            ASSERT_EQ(RunCli(dir.path(), {"-q", "-t", type, "-f", "256", "--crlf", "no", "--force", "--codepage",
                                          number(page), "-T", back, "-o", "BACK.DAT", "PC.DAT"})
                          .status,
                      0);
            const std::string home = dir.read("BACK.DAT");
            // Starts at 1 because byte 0 went out as a blank and cannot come back as zero.
            for (std::size_t b = 1; b < 256; ++b) {
                // A '?' usually means that the PC code set lacks the character, and its byte is
                // lost on the way back. Only where the page's own character is a question mark
                // must it return as well.
                if (pc[b] != '?' || page.unicode[b] == U'?') {
                    EXPECT_EQ(home[b], host[b]) << name << " via " << target.iconvName << " byte " << b;
                }
            }
        }
        std::vector<std::string> utf8 = fixed;
        utf8.insert(utf8.end(), {"-T", "none", "--to", "utf-8", "-o", "U.TXT", "HOST.DAT"});
        ASSERT_EQ(RunCli(dir.path(), utf8).status, 0) << name;
        // value() throws if iconv refuses a byte, so this also demands that every host page
        // defines all 256.
        EXPECT_EQ(dir.read("U.TXT"), iconvText(name, "UTF-8", host).value() + "\r\n") << name;
    }
}

struct RunCase {
    const char* what;
    std::string input;
    std::vector<std::string> arguments;  // before "-o OUT IN"
    std::string output;
};

TEST(CliCodePages, TablesByPageAndDefaults)
{
    // The same three bytes show the page at work: 5A is U umlaut under the default page and "!"
    // under 037, while under 500 it is "]". The names come as 037, cp500 and ibm-1141, so each
    // spelling has to be understood. In the UTF-8 case 15 becomes U+0085, written as C2 85, and in
    // the last case the same byte ends records and is not output.
    const std::vector<RunCase> cases{
        {"EBCDIC without a table goes to ANSI", "\xC1\xC2\x5A", {"-t", "ebcdic", "-f", "3", "--crlf", "no"}, "AB\xDC\r\n"},
        {"the page names the table's host side", "\xC1\xC2\x5A", {"-t", "ebcdic", "-f", "3", "--crlf", "no", "--codepage", "037"},
         "AB!\r\n"},
        {"cp500 to 850", "\x4A\x5A\xC0", {"-t", "ebcdic", "-f", "3", "--crlf", "no", "--codepage", "cp500", "-T", "ebctoasc"},
         "[]{\r\n"},
        {"1141 has the euro sign", "\x9F\xC0", {"-t", "ebcdic", "-f", "2", "--crlf", "no", "--codepage", "ibm-1141"},
         "\x80\xE4\r\n"},
        {"ANSI without a table goes to the page", "a\xE4\r\n", {"--codepage", "273"}, "\x81\xC0\r\n"},
        {"ASCII without a table goes to the page", "a\x84\r\n", {"-t", "ascii", "--codepage", "273"}, "\x81\xC0\r\n"},
        {"IBM's line ends: 0x25 LF, 0x15 NEL, 0x0D CR", "\x25\x15\x0D\xC1",
         {"-t", "ebcdic", "-f", "4", "--crlf", "no", "--codepage", "037", "-T", "none", "--to", "utf-8"},
         "\n\xC2\x85\rA\r\n"},
        {"a host record delimited by NEL", "\xC1\x15\xC2\x15",
         {"-t", "ebcdic", "-v", "x15", "--codepage", "037", "--eol", "lf"}, "A\nB\n"},
    };
    for (const RunCase& c : cases) {
        TempDir dir;
        dir.write("IN.DAT", c.input);
        std::vector<std::string> arguments{"-q"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"-o", "OUT.TXT", "IN.DAT"});
        const CliResult result = RunCli(dir.path(), arguments);
        ASSERT_EQ(result.status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(dir.read("OUT.TXT"), c.output) << c.what;
        // The input has to be unchanged after the run.
        EXPECT_EQ(dir.read("IN.DAT"), c.input) << c.what;
    }
}

TEST(CliOutputForm, Utf8AndLineEnds)
{
    // Variable records are filled to the longest, so "ab" gets one blank beside "cde". In "a\r\nb"
    // the CR LF is bytes 2 and 3 of a fixed record, and --eol changes only the line end written
    // after it. With --codepage 037 the ANSI text goes to EBCDIC and from there to UTF-8, so both
    // the text and the digits come out readable again.
    const std::vector<RunCase> cases{
        {"CR LF is the default", "ab\r\ncd\r\n", {"--number"}, "ab0000001\r\ncd0000002\r\n"},
        {"--eol crlf as the default", "ab\r\ncd\r\n", {"--eol", "crlf", "--number"}, "ab0000001\r\ncd0000002\r\n"},
        {"LF line ends", "ab\r\ncd\r\n", {"--eol", "lf"}, "ab\ncd\n"},
        {"LF after the number", "ab\r\ncd\r\n", {"--eol", "lf", "--number=5"}, "ab0000005\ncd0000006\n"},
        {"LF after a suffix", "ab\r\n", {"--eol", "lf", "--suffix", "#"}, "ab#\n"},
        {"variable records", "ab\ncde\n", {"-v", "lf", "--eol", "lf"}, "ab \ncde\n"},
        {"a CR LF in fixed data stays", "a\r\nb", {"-f", "4", "--crlf", "no", "--eol", "lf"}, "a\r\nb\n"},
        {"ANSI as UTF-8", "a\xE4\x80\r\n", {"--to", "utf-8"}, "a\xC3\xA4\xE2\x82\xAC\r\n"},
        {"ANSI as UTF-8 with LF", "\xFC\r\n", {"--to", "utf-8", "--eol", "lf"}, "\xC3\xBC\n"},
        {"850 as UTF-8", "\x84\x81\r\n", {"-t", "ascii", "--to", "utf-8"}, "\xC3\xA4\xC3\xBC\r\n"},
        {"EBCDIC to ANSI as UTF-8", "\xC0\x4A", {"-t", "ebcdic", "-f", "2", "--crlf", "no", "--to", "utf-8"},
         "\xC3\xA4\xC3\x84\r\n"},
        {"ANSI to ASCII as UTF-8", "\xE4\r\n", {"-T", "anstoasc", "--to", "utf-8"}, "\xC3\xA4\r\n"},
        {"EBCDIC output as UTF-8 of its page", "[a\r\n", {"--codepage", "037", "--to", "utf-8"}, "[a\r\n"},
        {"digits of a UTF-8 EBCDIC output", "a\r\n", {"--codepage", "037", "--to", "utf-8", "--number"},
         "a0000001\r\n"},
    };
    for (const RunCase& c : cases) {
        TempDir dir;
        dir.write("IN.DAT", c.input);
        std::vector<std::string> arguments{"-q"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"-o", "OUT.TXT", "IN.DAT"});
        const CliResult result = RunCli(dir.path(), arguments);
        ASSERT_EQ(result.status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(dir.read("OUT.TXT"), c.output) << c.what;
    }
}

// The UTF-8 form makes two bytes of the umlaut, but the split still counts records: two lines go
// into the first file and one into the second.
TEST(CliOutputForm, SplitFilesAndStandardOutputTakeTheForm)
{
    TempDir dir;
    dir.write("K.DAT", "\xE4\r\nb\r\nc\r\n");
    ASSERT_EQ(RunCli(dir.path(), {"-q", "--split", "2", "--eol", "lf", "--to", "utf-8", "K.DAT"}).status, 0);
    EXPECT_EQ(dir.read("Kc1.dat"), "\xC3\xA4\nb\n");
    EXPECT_EQ(dir.read("Kc2.dat"), "c\n");
    const CliResult piped = RunCli(dir.path(), {"-q", "--eol", "lf", "--to", "utf-8", "-"}, "\xE4\r\n");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "\xC3\xA4\n");
}

// Random fixed lines of ANSI text and random host records of every page: LF output
// is the CR LF output with each line's CR gone, and the UTF-8 output read back
// by iconv is the output in the table's code set.
TEST(CliOutputForm, RandomRecordsKeepTheirTextInEveryForm)
{
    // A fixed seed, so every run tries the same records and a failure comes back without noting
    // anything.
    std::mt19937 random(1225);
    const auto character = [&random](bool ansi) {
        for (;;) {
            // Gives 0x20 to 0xFF, so a line's text never holds a CR or LF of its own.
            const auto b = static_cast<unsigned char>(0x20 + random() % 0xE0);
            // These five bytes have no character in CP1252. iconv would refuse them and the way
            // back from UTF-8 could not be compared, so ANSI text draws again.
            const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            if (!ansi || !undefined)
                return static_cast<char>(b);
        }
    };
    const auto pages = platform::builtInCodePages();
    for (int trial = 0; trial < 12; ++trial) {
        TempDir dir;
        std::string lines;
        std::string lfLines;
        // One width for all lines of a trial, 0 to 8. With 0 the file is made of empty lines only,
        // which have to survive too.
        const std::size_t width = random() % 9;
        for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
            std::string line(width, ' ');
            for (char& c : line)
                c = character(true);
            lines += line + "\r\n";
            lfLines += line + "\n";
        }
        dir.write("A.TXT", lines);
        ASSERT_EQ(RunCli(dir.path(), {"-q", "--eol", "lf", "-o", "LF.TXT", "A.TXT"}).status, 0);
        EXPECT_EQ(dir.read("LF.TXT"), lfLines);
        ASSERT_EQ(RunCli(dir.path(), {"-q", "--to", "utf-8", "-o", "U.TXT", "A.TXT"}).status, 0);
        // iconvText gives nothing for text that is not valid UTF-8, and nothing is never equal to
        // the lines, so this checks the form as well as the content.
        EXPECT_EQ(iconvText("UTF-8", "CP1252", dir.read("U.TXT")), lines);

        const platform::CodePage& page = pages[random() % pages.size()];
        if (!page.ebcdic())
            continue;
        std::string host(1 + random() % 30, ' ');
        // Zero is left out, because a run turns it into a blank and it would not come back.
        for (char& c : host)
            c = static_cast<char>(1 + random() % 255);
        dir.write("H.DAT", host);
        const std::string length = std::to_string(host.size());
        ASSERT_EQ(RunCli(dir.path(), {"-q", "-t", "ebcdic", "-f", length, "--crlf", "no", "--codepage",
                                      number(page), "-T", "none", "--to", "utf-8", "--eol", "lf", "-o", "H.TXT",
                                      "H.DAT"})
                      .status,
                  0);
        const std::string text = dir.read("H.TXT");
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // Only the last byte is cut off, the LF that --eol lf put there. Other LFs can be data,
        // since 0x25 in the host record becomes one.
        EXPECT_EQ(iconvText("UTF-8", std::string(page.iconvName), text.substr(0, text.size() - 1)), host)
            << page.iconvName;
    }
}

// Uses the read of an empty TempDir for a file outside it; the callers pass a full path below the
// data directory.
std::string fileOf(const std::string& path)
{
    TempDir none;
    return none.read(path);
}

// The running number's digits follow the output's code set, also through a
// table file of any name.
TEST(CliRunningNumber, DigitsInTheOutputsCodeSet)
{
    TempDir dir;
    const std::string data = ZANDOR_DATA_DIR;
    // Copies under other names, so the code set of the digits cannot be told from the table's file
    // name.
    dir.write("my.con", fileOf(data + "/ebctoans.con"));
    dir.write("back.con", fileOf(data + "/anstoebc.con"));
    // The table that changes nothing leaves the output in the input's code set. EBCDIC records
    // therefore get the digits F0 to F9 and ANSI lines get 0x30 to 0x39, though the table is the
    // same.
    dir.write("same.con", allBytes());
    dir.write("H.DAT", "\xC1\xC2");
    dir.write("A.DAT", "ab\r\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    const std::vector<Case> cases{
        {{"-t", "ebcdic", "-f", "2", "--crlf", "no", "-T", "./my.con", "H.DAT"}, "AB0000001\r\n"},
        {{"-t", "ebcdic", "-f", "2", "--crlf", "no", "-T", "ebctoans", "H.DAT"}, "AB0000001\r\n"},
        {{"-t", "ebcdic", "-f", "2", "--crlf", "no", "-T", "./same.con", "H.DAT"}, "\xC1\xC2\xF0\xF0\xF0\xF0\xF0\xF0\xF1\r\n"},
        {{"-T", "./back.con", "A.DAT"}, "\x81\x82\xF0\xF0\xF0\xF0\xF0\xF0\xF1\r\n"},
        {{"-T", "./same.con", "A.DAT"}, "ab0000001\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-q", "--force", "--number", "-o", "OUT.TXT"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CliResult result = RunCli(dir.path(), arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        // The last argument is the input and the one before it the table, which names the case in
        // a failure. New cases have to keep that order.
        EXPECT_EQ(dir.read("OUT.TXT"), c.output) << c.arguments[c.arguments.size() - 2];
    }
}

// Writes the lowest byte first: 65 in two bytes is 41 00. The string must already reach to at +
// size, and size may be 4 at most, the bytes of the value.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int k = 0; k < size; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// A dBase III table of one character field of 2 bytes.
std::string dbaseTable(const std::vector<std::string>& records)
{
    std::string header(32, '\0');
    header[0] = 0x03;
    header[1] = 126;
    header[2] = 12;
    header[3] = 25;
    // The number of records, four bytes at offset 4.
    putLittleEndian(header, 4, static_cast<std::uint32_t>(records.size()), 4);
    // The length of the whole header: 32 bytes, 32 for the single field and 1 for the end of the
    // descriptions, 65 in all. The records start there.
    putLittleEndian(header, 8, 32 + 32 + 1, 2);
    // The length of one record, 3: the deletion mark and the field's two bytes.
    putLittleEndian(header, 10, 1 + 2, 2);
    std::string field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    // The field's length. It has to agree with the record length above and with the records passed
    // in.
    field[16] = 2;
    std::string table = header + field + "\x0D";
    // The blank before each record marks it as not deleted.
    for (const std::string& record : records)
        table += " " + record;
    return table + "\x1A";
}

TEST(CliRunningNumber, DbaseTablesNumberFromTheStartGiven)
{
    TempDir dir;
    dir.write("T.DBF", dbaseTable({"ab", "cd"}));
    // The numbers follow the start given, 41 and 42, and begin at 1 when --number has no value.
    // With page 273 letters and digits turn EBCDIC together, so 7 is F7, while the line end asked
    // for stays the plain LF.
    const CliResult result = RunCli(dir.path(), {"-q", "--number=41", "-o", "T.TXT", "T.DBF"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("T.TXT"), "ab0000041\r\ncd0000042\r\n");
    ASSERT_EQ(RunCli(dir.path(), {"-q", "--number", "--force", "-o", "T.TXT", "T.DBF"}).status, 0);
    EXPECT_EQ(dir.read("T.TXT"), "ab0000001\r\ncd0000002\r\n");
    ASSERT_EQ(RunCli(dir.path(), {"-q", "--number=7", "--codepage", "273", "--eol", "lf", "--force", "-o", "T.TXT",
                                  "T.DBF"})
                  .status,
              0);
    EXPECT_EQ(dir.read("T.TXT"), "\x81\x82\xF0\xF0\xF0\xF0\xF0\xF0\xF7\n\x83\x84\xF0\xF0\xF0\xF0\xF0\xF0\xF8\n");
    ASSERT_EQ(RunCli(dir.path(), {"-q", "--to", "utf-8", "--force", "-o", "T.TXT", "T.DBF"}).status, 0);
    EXPECT_EQ(dir.read("T.TXT"), "ab\r\ncd\r\n");
}

TEST(CliCodePages, UsageErrors)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    dir.write("my.con", allBytes());
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each text is only the beginning of the message. Tables of the user's own are refused with
    // --codepage and --to, and EBCDIC output as UTF-8 is refused unless a page is named, since the
    // bytes alone do not say which characters they are.
    const std::vector<Case> cases{
        {{"--codepage", "999"}, "--codepage 999: unbekannte Codepage (037, 273, 277"},
        {{"--codepage", "850"}, "--codepage 850: keine eingebaute Host-Codepage"},
        {{"--to", "latin1"}, "--to latin1: erwartet utf-8"},
        {{"--eol", "cr"}, "--eol cr: erwartet lf oder crlf"},
        {{"--codepage", "037", "-T", "./my.con"}, "--codepage nicht mit einer eigenen Codetabelle"},
        {{"--codepage", "037", "-T", "customer"}, "--codepage nicht mit einer eigenen Codetabelle"},
        {{"--to", "utf-8", "-T", "./my.con"}, "--to utf-8: der Zeichensatz, den eine eigene Codetabelle"},
        {{"--to", "utf-8", "-T", "anstoebc"}, "--to utf-8 für EBCDIC-Ausgabe nur mit --codepage"},
        {{"--to", "utf-8", "-t", "ebcdic", "-T", "none"}, "--to utf-8 für EBCDIC-Ausgabe nur mit --codepage"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("K.DAT");
        const CliResult result = RunCli(dir.path(), arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        // Position 0 means that standard error starts with this text, so nothing may be printed
        // before it.
        EXPECT_EQ(result.err.find("zandor-convert: " + c.message), 0u) << result.err;
        // K.DAT and my.con, the two files put there above: a usage error must not leave an output.
        EXPECT_EQ(FilesIn(dir.path()).size(), 2u) << c.message;
    }
}

TEST(CliCodePages, HelpSaysWhichPageTheTablesAreFor)
{
    TempDir dir;
    const CliResult help = RunCli(dir.path(), {"--help"});
    ASSERT_EQ(help.status, 0);
    // Looks for single phrases, so the help may be laid out anew as long as the pages, the
    // line-end byte and the default table are still named.
    for (const char* text : {"CCSID 273", "--codepage NAME", "037, 273, 277", "1140 bis 1149", "0x25 ist LF",
                             "--to utf-8", "--eol crlf|lf", "-t ebcdic ohne Tabelle: ebctoans"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

} // namespace
