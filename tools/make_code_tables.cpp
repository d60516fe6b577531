// Writes the six code table files (*.con, 256 bytes each) the program reads from
// its start directory, from iconv code pages:
//
//   make_code_tables [--host IBM273] [--ansi CP1252] [--oem IBM850] [--out DIR]
//
//   ebctoans.con  host -> ansi      anstoebc.con  ansi -> host
//   ebctoasc.con  host -> oem       asctoebc.con  oem  -> host
//   customer.con, tranread.con      identity maps, for a site to edit
//
// Entry i of a table is the image of byte value i. A byte whose character the
// target page lacks gets the target page's own '?' (0x6F in the EBCDIC pages
// IBM037/273/500/1047/1141, 0x3F in CP1252 and IBM850); so do the bytes the
// source page itself leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D in CP1252).

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>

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

void writeTable(const std::string& dir, const std::string& name, const Table& table)
{
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

struct Options {
    std::string host = "IBM273";
    std::string ansi = "CP1252";
    std::string oem = "IBM850";
    std::string out = ".";
};

constexpr std::string_view usage =
    "usage: make_code_tables [--host PAGE] [--ansi PAGE] [--oem PAGE] [--out DIR]\n"
    "Writes ebctoans.con, anstoebc.con, ebctoasc.con, asctoebc.con, customer.con and\n"
    "tranread.con from iconv code pages (defaults: IBM273, CP1252, IBM850, current directory).\n";

// Returns false when the arguments are not understood.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string* target = arg == "--host" ? &options.host
                            : arg == "--ansi" ? &options.ansi
                            : arg == "--oem"  ? &options.oem
                            : arg == "--out"  ? &options.out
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
