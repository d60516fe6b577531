// The dBase conversion pass against a dbfread script on the same table, in the
// same run: both times, their ratio, and the peak memory of the pass for a
// small and a large table (it must not grow with the table).
//
//   bench_dbase [RECORDS] [DIR]
//
// RECORDS defaults to 1000000 (the small table has a tenth of them); DIR
// defaults to a fresh temporary directory, removed afterwards. The tables have
// ten fields (C, N, D, L) of 100 bytes per record, one record in a hundred
// deleted; deleted records are left out, as the script leaves them out.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "benchsupport.h"
#include "convert/convertfromstate.h"
#include "convert/convertrun.h"
#include "convert/dbasepass.h"
#include "convert/rundisplay.h"
#include "dbase/dbasereader.h"
#include "state/appstate.h"

namespace {

using bench::NoWindow;
using bench::peakKibibytes;
using bench::secondsOf;
using bench::SilentScreen;

// The script is looked up relative to the data directory set at build time, so the benchmark can
// be started from any working directory.
const std::string Peer = std::string(ZANDOR_DATA_DIR) + "/../bench/dbfread_peer.py";
const char* const Python = "/usr/bin/python3";

// One column of the test table; header turns each entry into a field descriptor.
struct Field {
    const char* name;
    char kind;
    int width;
    int decimals;
};

// The order and widths must match what record appends, since a record carries no separators and a
// reader finds each field by adding up the widths before it.
const Field Fields[] = {{"NAME", 'C', 20, 0},   {"VORNAME", 'C', 15, 0}, {"STRASSE", 'C', 25, 0},
                        {"PLZ", 'N', 5, 0},     {"BETRAG", 'N', 10, 2},  {"MENGE", 'N', 6, 0},
                        {"DATUM", 'D', 8, 0},   {"GEBURT", 'D', 8, 0},   {"AKTIV", 'L', 1, 0},
                        {"BEZAHLT", 'L', 1, 0}};
// The leading 1 is the deletion mark in front of the fields; the sum is 100. It must follow each
// change to Fields.
constexpr int RecordLength = 1 + 20 + 15 + 25 + 5 + 10 + 6 + 8 + 8 + 1 + 1;

// Stores the low 16 bits of value with the low byte first, whatever the byte order of the machine.
// For example, 353 (0x0161) becomes 61 01.
void putWord(std::string& bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Builds the dBase III header: 32 fixed bytes, a 32-byte descriptor per field and a closing
// carriage return. Bytes not set here stay zero.
std::string header(std::int64_t records)
{
    std::string bytes(32, '\0');
    bytes[0] = 3;
    // The 32-bit record count is written as two words, low word first: 1000000 is 0xF4240, so
    // 0x4240 and then 0x000F, giving the bytes 40 42 0F 00.
    putWord(bytes, 4, static_cast<unsigned>(records & 0xFFFF));
    putWord(bytes, 6, static_cast<unsigned>(records >> 16));
    // The header length, 32 + 320 + 1 = 353, is where the first record starts. The 10 is the
    // number of entries in Fields and must change with them.
    putWord(bytes, 8, 32 + 32 * 10 + 1);
    putWord(bytes, 10, RecordLength);
    for (const Field& field : Fields) {
        std::string descriptor(32, '\0');
        std::memcpy(descriptor.data(), field.name, std::strlen(field.name));
        descriptor[11] = field.kind;
        descriptor[16] = static_cast<char>(field.width);
        descriptor[17] = static_cast<char>(field.decimals);
        bytes += descriptor;
    }
    return bytes + '\r';
}

// Fills up with blanks on the right and also cuts a longer text, so the result has exactly width
// characters.
std::string padded(std::string text, int width)
{
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// Puts blanks in front, as for numeric fields. Unlike padded it does not cut: a longer text would
// shift the fields after it, so callers must keep their numbers within the width.
std::string rightAligned(std::string text, int width)
{
    return text.size() < static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text : text;
}

std::string record(std::mt19937& random, std::int64_t n)
{
    static const char* const names[] = {"Meier", "Huber", "Schulz", "Gr\366\337e", "M\xfcller", "Wei\xdf"};
    // Marks records 42, 142, 242 and so on as deleted, which makes 10000 in a table of 1000000.
    std::string r(1, n % 100 == 42 ? '*' : ' ');
    r += padded(std::string(names[random() % 6]) + std::to_string(n), 20);
    r += padded(names[random() % 6], 15);
    // The literal is split because a hex escape takes in all hex digits that follow, and the e
    // would become part of it.
    r += padded("Hauptstra\xdf" "e " + std::to_string(random() % 300), 25);
    r += rightAligned(std::to_string(10000 + random() % 89999), 5);
    // At most 999999.99, nine characters in a field of ten. The cents start at 10, so they have
    // two digits without padding.
    r += rightAligned(std::to_string(random() % 1000000) + "." + std::to_string(10 + random() % 90), 10);
    r += rightAligned(std::to_string(random() % 999999), 6);
    // Eight digits that form a valid date: a year from 1990 to 1999, a month from 01 to 09 and a
    // day from 10 to 19.
    r += "199" + std::to_string(random() % 10) + "0" + std::to_string(1 + random() % 9) + "1" + std::to_string(random() % 10);
    r += "19" + std::to_string(40 + random() % 60) + "1231";
    r += random() % 2 ? "T" : "F";
    // About a third of the records get a question mark, the dBase sign for a logical value not
    // set, so the conversion meets this case too.
    r += random() % 3 ? "T" : "?";
    return r;
}

void writeTable(const std::string& path, std::int64_t records)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header(records);
    // The fixed seed gives the same random sequence in each run of the benchmark.
    std::mt19937 random(19961222);
    std::string block;
    for (std::int64_t n = 1; n <= records; ++n) {
        block += record(random, n);
        // Records are gathered to just over 1 MiB, 10486 of them, before a write; memory therefore
        // stays small whatever the table size.
        if (block.size() > (std::size_t{1} << 20)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    // Writes the records left in the block and the 0x1A end-of-file mark.
    out << block << '\x1a';
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Runs the dbfread script; returns its peak memory in KiB.
long runPeer(const std::string& table, const std::string& output)
{
    try {
        return bench::runProgram({Python, Peer, "lines", table, output}).peakKibibytes;
    } catch (const std::runtime_error&) {
        throw std::runtime_error("the dbfread script failed (is python3-dbfread installed?)");
    }
}

// Opens the table and converts it into output with the deleted records left out.
void convert(const std::string& table, const std::string& output)
{
    AppState& s = appState();
    // The screen is kept and set again after the reset, so that the pass has a user interface
    // whatever the reset does to that pointer.
    platform::UserInterface* screen = s.UI;
    resetToStartValues(s);
    s.UI = screen;
    dbase::Table opened;
    try {
        opened = dbase::OpenTable(table);
    } catch (const dbase::TableError& error) {
        // Rethrown as a runtime_error with the reason, which main prints before it returns 2.
        throw std::runtime_error(std::string("the table is refused: ") + error.what());
    }
    s.DbfOutFileName = output;
    s.KeepDeleted = 0;
    NoWindow display;
    (void)RunDbasePassFromState(opened, display);
}

// Compares two files in steps of 1 MiB and stops at the first step where the lengths or the bytes
// differ.
bool sameFiles(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> x(1 << 20);
    std::vector<char> y(1 << 20);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
    }
    // Files of equal length reach their end in the same step. A file that could not be opened has
    // failed without reaching its end, so the result is false, even if both are missing.
    return first.eof() && second.eof();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::int64_t records = argc > 1 ? std::stoll(argv[1]) : 1000000;
        std::filesystem::path dir;
        bool temporary = false;
        if (argc > 2) {
            dir = argv[2];
        } else {
            dir = bench::makeTemporaryDirectory("bench-dbase");
            temporary = true;
        }
        const std::string small = (dir / "SMALL.DBF").string();
        const std::string large = (dir / "LARGE.DBF").string();
        std::printf("writing tables of %lld and %lld records to %s\n", static_cast<long long>(records / 10),
                    static_cast<long long>(records), dir.c_str());
        writeTable(small, records / 10);
        writeTable(large, records);

        SilentScreen screen;
        appState().UI = &screen;
        const long peakAtStart = peakKibibytes();
        // The small table must come first: the peak of a process never falls, so after the large
        // table its figure would hide the difference.
        convert(small, (dir / "SMALL.dat").string());
        const long peakSmall = peakKibibytes();
        constexpr int runs = 3;
        double passSeconds = 1e300;
        for (int i = 0; i < runs; ++i)
            passSeconds = std::min(passSeconds, secondsOf([&] { convert(large, (dir / "LARGE.dat").string()); }));
        const long peakLarge = peakKibibytes();

        long peerPeak = 0;
        // Timed once, including the start of the interpreter, while the pass gets the best of
        // three runs.
        const double peerSeconds = secondsOf([&] { peerPeak = runPeer(large, (dir / "PEER.dat").string()); });
        const bool same = sameFiles((dir / "LARGE.dat").string(), (dir / "PEER.dat").string());

        // The size of the input table, not of the output: 1000000 records make 353 + 100000000 + 1
        // bytes, printed as 100 MB.
        const double megabytes = static_cast<double>(std::filesystem::file_size(large)) / 1e6;
        std::printf("table           %lld records of %d bytes, %.0f MB\n", static_cast<long long>(records),
                    RecordLength, megabytes);
        std::printf("dBase pass      %.3f s  (%.0f MB/s, best of %d)\n", passSeconds, megabytes / passSeconds, runs);
        std::printf("dbfread script  %.3f s  (%.0f MB/s)%s\n", peerSeconds, megabytes / peerSeconds,
                    same ? "" : "  (OUTPUT DIFFERS FROM THE PASS)");
        std::printf("ratio           %.1f (dbfread / pass)\n", peerSeconds / passSeconds);
        std::printf("peak memory     %ld KiB after %lld records, %ld KiB after %lld (at start %ld KiB; "
                    "dbfread %ld KiB)\n",
                    peakSmall, static_cast<long long>(records / 10), peakLarge, static_cast<long long>(records),
                    peakAtStart, peerPeak);
        // With a DIR given, the tables and the outputs stay there for a closer look.
        if (temporary)
            std::filesystem::remove_all(dir);
        // Differing outputs give 1, so a script can tell them from an exception, which gives 2.
        return same ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dbase: %s\n", e.what());
        return 2;
    }
}
