// Writes the six code table files (*.con, 256 bytes each) the program reads from
// its start directory, from iconv code pages:
//
//   make_code_tables [--host IBM273] [--ansi CP1252] [--oem IBM850] [--out DIR]
//   make_code_tables --source FILE
//
//   ebctoans.con  host -> ansi      anstoebc.con  ansi -> host
//   ebctoasc.con  host -> oem       asctoebc.con  oem  -> host
//   customer.con, tranread.con      identity maps, for a site to edit
//
// Entry i of a table is the image of byte value i. A byte whose character the
// target page lacks gets the target page's own '?' (0x6F in the EBCDIC pages
// IBM037/273/500/1047/1141, 0x3F in CP1252 and IBM850); so do the bytes the
// source page itself leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D in CP1252).
//
// --source writes the C++ source of the code pages built into the program: for
// each page the Unicode code point of every byte, from which the program derives
// its tables as this tool derives the files.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>

#include "platform/filesys.h"

namespace {

using Table = std::array<unsigned char, 256>;

// One iconv conversion, closed when it goes out of scope.
class Conversion {
public:
    Conversion(const std::string& from, const std::string& to) : m_cd(iconv_open(to.c_str(), from.c_str()))
    {
        if (m_cd == invalidDescriptor())
            throw std::runtime_error("iconv cannot convert " + from + " to " + to + ": " +
                                     std::strerror(errno));
    }
    ~Conversion() { iconv_close(m_cd); }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // The single byte the input converts to, or nothing when the target has no
    // exact counterpart (also when the input is not a whole character by itself).
    [[nodiscard]] std::optional<unsigned char> convert(std::string_view input)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        std::vector<char> in(input.begin(), input.end());
        std::array<char, 16> out{};
        char* inPtr = in.data();
        char* outPtr = out.data();
        std::size_t inLeft = in.size();
        std::size_t outLeft = out.size();
        const std::size_t result = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // A positive result counts irreversible (approximate) conversions: no exact counterpart.
        if (result != 0 || inLeft != 0)
            return std::nullopt;
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) != 0)
            return std::nullopt;
        if (outPtr - out.data() != 1)
            return std::nullopt;
        return static_cast<unsigned char>(out[0]);
    }

private:
    static iconv_t invalidDescriptor() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t m_cd;
};

// The byte '?' has in a code page; the substitute for characters the page lacks.
unsigned char questionMark(const std::string& page)
{
    Conversion toPage("UTF-8", page);
    const auto mark = toPage.convert("?");
    if (!mark)
        throw std::runtime_error(page + " is not a single-byte code page with '?'");
    return *mark;
}

struct Made {
    Table table{};
    int substituted = 0;
};

Made makeTable(const std::string& from, const std::string& to)
{
    const unsigned char substitute = questionMark(to);
    Conversion conversion(from, to);
    Made made;
    for (int i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        const auto image = conversion.convert(std::string_view(&byte, 1));
        made.table[static_cast<std::size_t>(i)] = image.value_or(substitute);
        if (!image)
            ++made.substituted;
    }
    return made;
}

Table identity()
{
    Table table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<unsigned char>(i);
    return table;
}

// Each file is made beside the old one and renamed over it: a run that is
// stopped or fails leaves the old file whole.
void writeTable(const std::string& dir, const std::string& name, const Table& table)
{
    platform::replaceFile(dir + "/" + name, {reinterpret_cast<const char*>(table.data()), table.size()});
}

// The code pages built into the program: the host pages by CCSID, then the
// two PC pages. The order is the order of the generated list.
struct BuiltInPage {
    const char* iconvName;
    int number;
    const char* kind;  // CodePageKind of the program
};

constexpr BuiltInPage builtInPages[] = {
    {"IBM037", 37, "Host"},     {"IBM273", 273, "Host"},   {"IBM277", 277, "Host"},   {"IBM278", 278, "Host"},
    {"IBM280", 280, "Host"},    {"IBM284", 284, "Host"},   {"IBM285", 285, "Host"},   {"IBM297", 297, "Host"},
    {"IBM500", 500, "Host"},    {"IBM871", 871, "Host"},   {"IBM1047", 1047, "Host"}, {"IBM1140", 1140, "Host"},
    {"IBM1141", 1141, "Host"},  {"IBM1142", 1142, "Host"}, {"IBM1143", 1143, "Host"}, {"IBM1144", 1144, "Host"},
    {"IBM1145", 1145, "Host"},  {"IBM1146", 1146, "Host"}, {"IBM1147", 1147, "Host"}, {"IBM1148", 1148, "Host"},
    {"IBM1149", 1149, "Host"},  {"CP1252", 1252, "Ansi"},  {"IBM850", 850, "Oem"},
};

constexpr char32_t noCharacter = 0xFFFD;

// The code point of every byte of a page; noCharacter where the page has none.
std::array<char32_t, 256> codePoints(const std::string& page)
{
    const iconv_t cd = iconv_open("UTF-32BE", page.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv does not know " + page + ": " + std::strerror(errno));
    std::array<char32_t, 256> points{};
    for (int i = 0; i < 256; ++i) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(i);
        std::array<unsigned char, 16> out{};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = 1;
        std::size_t outLeft = out.size();
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const bool one = result == 0 && inLeft == 0 && out.size() - outLeft == 4;
        points[static_cast<std::size_t>(i)] =
            one ? static_cast<char32_t>(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3]) : noCharacter;
    }
    iconv_close(cd);
    return points;
}

void writePage(std::ostream& out, const BuiltInPage& page)
{
    const auto points = codePoints(page.iconvName);
    out << "    {\"" << page.iconvName << "\", " << page.number << ", CodePageKind::" << page.kind << ", {{\n";
    char line[64];
    for (std::size_t row = 0; row < 256; row += 8) {
        out << "       ";
        for (std::size_t k = row; k < row + 8; ++k) {
            std::snprintf(line, sizeof line, " 0x%04X,", static_cast<unsigned>(points[k]));
            out << line;
        }
        out << '\n';
    }
    out << "    }}},\n";
}

void writeSource(const std::string& path)
{
    std::ostringstream out;
    out << "// Made by tools/make_code_tables --source from the C library's iconv: do not edit.\n"
           "// Each page gives the Unicode code point of the bytes 0x00 to 0xFF, 0xFFFD where\n"
           "// the page has no character; the program derives its byte tables from these.\n\n"
           "#include \"platform/codepages.h\"\n\n"
           "namespace platform {\n\n"
           "namespace {\n\n"
           "constexpr CodePage pages[] = {\n";
    for (const BuiltInPage& page : builtInPages)
        writePage(out, page);
    out << "};\n\n"
           "} // namespace\n\n"
           "std::span<const CodePage> builtInCodePages()\n"
           "{\n"
           "    return pages;\n"
           "}\n\n"
           "} // namespace platform\n";
    platform::replaceFile(path, out.str());
}

struct Options {
    std::string host = "IBM273";
    std::string ansi = "CP1252";
    std::string oem = "IBM850";
    std::string out = ".";
    std::string source;  // --source: the built-in pages as C++ instead of the tables
};

constexpr std::string_view usage =
    "usage: make_code_tables [--host PAGE] [--ansi PAGE] [--oem PAGE] [--out DIR]\n"
    "       make_code_tables --source FILE\n"
    "Writes ebctoans.con, anstoebc.con, ebctoasc.con, asctoebc.con, customer.con and\n"
    "tranread.con from iconv code pages (defaults: IBM273, CP1252, IBM850, current directory).\n"
    "--source writes the code pages built into zandor-convert as a C++ source file.\n";

// Returns false when the arguments are not understood.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string* target = arg == "--host" ? &options.host
                            : arg == "--ansi" ? &options.ansi
                            : arg == "--oem"  ? &options.oem
                            : arg == "--out"  ? &options.out
                            : arg == "--source" ? &options.source
                                              : nullptr;
        if (!target || i + 1 >= argc)
            return false;
        *target = argv[++i];
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << usage;
        return 0;
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << usage;
        return 2;
    }
    try {
        if (!options.source.empty()) {
            writeSource(options.source);
            std::cout << options.source << ": " << std::size(builtInPages) << " code pages\n";
            return 0;
        }
        // Refuse a page that is no single-byte page before any file is written.
        for (const std::string* page : {&options.host, &options.ansi, &options.oem})
            (void)questionMark(*page);
        struct Job {
            const char* name;
            const std::string& from;
            const std::string& to;
        };
        const Job jobs[] = {
            {"ebctoans.con", options.host, options.ansi},
            {"anstoebc.con", options.ansi, options.host},
            {"ebctoasc.con", options.host, options.oem},
            {"asctoebc.con", options.oem, options.host},
        };
        for (const Job& job : jobs) {
            const Made made = makeTable(job.from, job.to);
            writeTable(options.out, job.name, made.table);
            std::cout << job.name << ": " << job.from << " -> " << job.to << ", " << made.substituted
                      << " bytes without counterpart set to '?'\n";
        }
        for (const char* name : {"customer.con", "tranread.con"}) {
            writeTable(options.out, name, identity());
            std::cout << name << ": identity\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "make_code_tables: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
