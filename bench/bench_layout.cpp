// bench_layout: DTAR020-like host records (27 bytes: 8 EBCDIC digits, five
// packed fields, some negative) to CSV through their copybook, timed in one
// run against a GnuCOBOL program (cobc -x -O2) that reads the same file with
// the same copybook and writes the same CSV, and against cat.
//
//   bench_layout [SIZE [DIR]]      SIZE: 1G (default), 256M, ...
//
// Every timed run starts with no dirty pages: the input just made and each
// run's output (a gigabyte or more) are flushed first, untimed, so that no
// run is throttled by the kernel's writeback of the runs before it. Each
// output is compared by its digest and removed right after its run, so that
// no run has to reclaim the page cache the runs before it filled; DIR keeps
// the input and the copybook.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "benchsupport.h"

namespace {

const char* const Copybook =
    "       01  DTAR020.\n"
    "           03  DTAR020-KEYCODE-NO      PIC X(08).\n"
    "           03  DTAR020-STORE-NO        PIC S9(03)   COMP-3.\n"
    "           03  DTAR020-DATE            PIC S9(07)   COMP-3.\n"
    "           03  DTAR020-DEPT-NO         PIC S9(03)   COMP-3.\n"
    "           03  DTAR020-QTY-SOLD        PIC S9(9)    COMP-3.\n"
    "           03  DTAR020-SALE-PRICE      PIC S9(9)V99 COMP-3.\n";

// The COBOL peer: the same copybook, the numbers edited and trimmed as the CSV writes them.
const char* const Program =
    "       IDENTIFICATION DIVISION.\n"
    "       PROGRAM-ID. DTARCSV.\n"
    "       ENVIRONMENT DIVISION.\n"
    "       INPUT-OUTPUT SECTION.\n"
    "       FILE-CONTROL.\n"
    "           SELECT IN-FILE ASSIGN TO \"sales.dat\"\n"
    "               ORGANIZATION IS SEQUENTIAL.\n"
    "           SELECT OUT-FILE ASSIGN TO \"cobol.csv\"\n"
    "               ORGANIZATION IS LINE SEQUENTIAL.\n"
    "       DATA DIVISION.\n"
    "       FILE SECTION.\n"
    "       FD  IN-FILE.\n"
    "       COPY \"DTAR020.cpy\".\n"
    "       FD  OUT-FILE.\n"
    "       01  OUT-LINE              PIC X(120).\n"
    "       WORKING-STORAGE SECTION.\n"
    "       01  AT-END                PIC X VALUE \"N\".\n"
    "       01  KEY-TEXT              PIC X(8).\n"
    "       01  E-STORE               PIC -(3)9.\n"
    "       01  E-DATE                PIC -(7)9.\n"
    "       01  E-DEPT                PIC -(3)9.\n"
    "       01  E-QTY                 PIC -(9)9.\n"
    "       01  E-PRICE               PIC -(9)9.99.\n"
    "       PROCEDURE DIVISION.\n"
    "           OPEN INPUT IN-FILE OUTPUT OUT-FILE\n"
    "           MOVE SPACES TO OUT-LINE\n"
    "           STRING \"DTAR020-KEYCODE-NO,DTAR020-STORE-NO,\"\n"
    "               \"DTAR020-DATE,DTAR020-DEPT-NO,\"\n"
    "               \"DTAR020-QTY-SOLD,DTAR020-SALE-PRICE\"\n"
    "               DELIMITED BY SIZE INTO OUT-LINE\n"
    "           WRITE OUT-LINE\n"
    "           PERFORM UNTIL AT-END = \"Y\"\n"
    "               READ IN-FILE AT END MOVE \"Y\" TO AT-END\n"
    "               NOT AT END\n"
    "                   MOVE DTAR020-KEYCODE-NO TO KEY-TEXT\n"
    "                   INSPECT KEY-TEXT CONVERTING\n"
    "                       X\"F0F1F2F3F4F5F6F7F8F940\"\n"
    "                       TO \"0123456789 \"\n"
    "                   MOVE DTAR020-STORE-NO TO E-STORE\n"
    "                   MOVE DTAR020-DATE TO E-DATE\n"
    "                   MOVE DTAR020-DEPT-NO TO E-DEPT\n"
    "                   MOVE DTAR020-QTY-SOLD TO E-QTY\n"
    "                   MOVE DTAR020-SALE-PRICE TO E-PRICE\n"
    "                   MOVE SPACES TO OUT-LINE\n"
    "                   STRING FUNCTION TRIM(KEY-TEXT TRAILING)\n"
    "                       \",\" FUNCTION TRIM(E-STORE)\n"
    "                       \",\" FUNCTION TRIM(E-DATE)\n"
    "                       \",\" FUNCTION TRIM(E-DEPT)\n"
    "                       \",\" FUNCTION TRIM(E-QTY)\n"
    "                       \",\" FUNCTION TRIM(E-PRICE)\n"
    "                       DELIMITED BY SIZE INTO OUT-LINE\n"
    "                   WRITE OUT-LINE\n"
    "               END-READ\n"
    "           END-PERFORM\n"
    "           CLOSE IN-FILE OUT-FILE\n"
    "           STOP RUN.\n";

void packed(std::string& out, std::int64_t value, int digits)
{
    const int bytes = digits / 2 + 1;
    const bool negative = value < 0;
    std::uint64_t v = static_cast<std::uint64_t>(negative ? -value : value);
    std::string nibbles(static_cast<std::size_t>(2 * bytes), 0);
    nibbles.back() = negative ? 0xD : 0xC;
    for (int i = 2 * bytes - 2; i >= 0; --i, v /= 10)
        nibbles[static_cast<std::size_t>(i)] = static_cast<char>(v % 10);
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(nibbles[static_cast<std::size_t>(2 * i)] << 4 | nibbles[static_cast<std::size_t>(2 * i + 1)]);
}

void writeRecords(const std::string& path, std::int64_t size)
{
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 rng(20);
    std::string block;
    const std::int64_t records = size / 27;
    for (std::int64_t r = 0; r < records; ++r) {
        for (int i = 0; i < 8; ++i)
            block += static_cast<char>(0xF0 + rng() % 10);
        const bool negative = rng() % 5 == 0;  // a return: quantity and price below zero
        packed(block, static_cast<std::int64_t>(rng() % 1000), 3);
        packed(block, static_cast<std::int64_t>(1000000 + rng() % 9000000), 7);
        packed(block, static_cast<std::int64_t>(rng() % 1000), 3);
        packed(block, (negative ? -1 : 1) * static_cast<std::int64_t>(1 + rng() % 100), 9);
        packed(block, (negative ? -1 : 1) * static_cast<std::int64_t>(rng() % 10000000), 11);
        if (block.size() >= (1u << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
}

// A file's bytes as a 64-bit FNV-1a digest, and its size; the file is removed
// afterwards, so that the next run does not have to reclaim its pages first.
struct Digest {
    std::uint64_t hash = 14695981039346656037ull;
    std::uint64_t size = 0;
    bool operator==(const Digest&) const = default;
};

Digest digestAndRemove(const std::filesystem::path& path)
{
    Digest digest;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            digest.hash = (digest.hash ^ static_cast<unsigned char>(block[static_cast<std::size_t>(i)])) * 1099511628211ull;
        digest.size += static_cast<std::uint64_t>(in.gcount());
    }
    in.close();
    std::filesystem::remove(path);
    return digest;
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t size = bench::parseSize(argc > 1 ? argv[1] : "1G");
    const std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : bench::makeTemporaryDirectory("bench_layout");
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "sales.dat").string();
    std::ofstream(dir / "DTAR020.cpy") << Copybook;
    std::ofstream(dir / "DTARCSV.cob") << Program;
    writeRecords(in, size);
    const std::string zandor = ZANDOR_CONVERT;
    long peak = 0;
    const auto convert = [&](const char* jobs, const std::string& out) {
        peak = std::max(peak, bench::runProgram({zandor, "--layout", (dir / "DTAR020.cpy").string(), "-f", "--format", "csv", "-q", "--force",
                           "-j", jobs, "-o", out, in}).peakKibibytes);
    };
    ::sync();
    const double one = bench::bestOf(1, [&] { convert("1", (dir / "zandor.csv").string()); });
    const Digest oneWrote = digestAndRemove(dir / "zandor.csv");
    ::sync();
    const double four = bench::bestOf(1, [&] { convert("4", (dir / "zandor4.csv").string()); });
    const Digest fourWrote = digestAndRemove(dir / "zandor4.csv");
    ::sync();
    const double copy = bench::bestOf(1, [&] { bench::runProgram({"cat", in}, (dir / "cat.out").string()); });
    std::filesystem::remove(dir / "cat.out");
    Digest cobolWrote;
    double cobol = 0;
    bool cobolRan = false;
    try {
        const std::string build = "cd '" + dir.string() + "' && cobc -x -O2 DTARCSV.cob -o dtarcsv";
        if (std::system(build.c_str()) == 0) {
            const std::string runIt = "cd '" + dir.string() + "' && ./dtarcsv";
            ::sync();
            cobol = bench::secondsOf([&] {
                if (std::system(runIt.c_str()) != 0)
                    throw std::runtime_error("dtarcsv failed");
            });
            cobolRan = true;
            cobolWrote = digestAndRemove(dir / "cobol.csv");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "GnuCOBOL peer: %s\n", e.what());
    }
    const double mb = static_cast<double>(size) / (1 << 20);
    std::printf("input: %.0f MiB, %lld records of 27 bytes\n", mb, static_cast<long long>(size / 27));
    std::printf("zandor-convert --layout --format csv:      %.3f s (%.0f MiB/s)\n", one, mb / one);
    std::printf("zandor-convert --layout --format csv -j 4: %.3f s (%.0f MiB/s), %.2fx one thread\n", four, mb / four,
                one / four);
    if (cobolRan)
        std::printf("GnuCOBOL (cobc -x -O2):                    %.3f s (%.0f MiB/s); zandor is %.1fx GnuCOBOL\n", cobol,
                    mb / cobol, cobol / one);
    else
        std::printf("GnuCOBOL: cobc missing, not timed\n");
    std::printf("cat:                                       %.3f s (%.0f MiB/s); zandor takes %.1fx cat\n", copy,
                mb / copy, one / copy);
    std::printf("zandor-convert peak memory: %ld KiB (largest of both runs)\n", peak);
    int status = 0;
    if (!(oneWrote == fourWrote)) {
        std::printf("FAULT: -j 4 wrote other bytes than one thread\n");
        status = 1;
    }
    if (cobolRan && !(oneWrote == cobolWrote)) {
        std::printf("FAULT: GnuCOBOL wrote another CSV\n");
        status = 1;
    }
    if (argc <= 2)
        std::filesystem::remove_all(dir);
    return status;
}
