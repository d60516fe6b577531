// The field-structure scan of a ";"-delimited file against
// `awk -F';' '{print NF}' > /dev/null` on the same file, in the same run:
// both times, their ratio and the peak memory of the process; and its
// throughput against the record-length scan of the same file.
//
//   bench_structure [SIZE[K|M|G]] [FILE]
//
// SIZE defaults to 1G; FILE defaults to a file in a fresh temporary directory,
// removed afterwards. A given FILE is overwritten and kept. The structure file
// and nothing else is written beside the data file.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unistd.h>

#include "benchsupport.h"
#include "input/scandatafile.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "structure/fieldstructure.h"
#include "structure/structurefromstate.h"

namespace {

using bench::bestOf;
using bench::parseSize;
using bench::peakKibibytes;
using bench::secondsOf;
using bench::SilentScreen;

constexpr int Fields = 8;
constexpr int LongestField = 20;

// Keeps the texts as a dialog would, without a screen.
class QuietDisplay : public StructureScanDisplay {
public:
    void ShowMaxFieldCount(std::string_view line) override { maximum = line; }
    void ShowRecordNo(std::int32_t recordNo) override { record = recordNo; }
    void AddStatusLine(std::string_view) override {}
    void AddWidthLine(std::string_view) override { ++widthLines; }
    void StopTimer() override {}

    std::string maximum;
    std::int32_t record = 0;
    int widthLines = 0;
};

// Records of 8 fields of 0 to 20 bytes between ";", each ending in CR LF, up
// to size bytes. A block of random records is written over and over; only the
// end is cut to a whole record.
void writeRecords(const std::string& path, std::int64_t size)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> fieldLength(0, LongestField);
    std::string block;
    while (block.size() < (std::size_t{8} << 20)) {
        for (int f = 0; f < Fields; ++f) {
            if (f > 0)
                block.push_back(';');
            const int length = fieldLength(random);
            for (int i = 0; i < length; ++i)
                block.push_back(static_cast<char>('A' + (i * 7 + length + f) % 26));
        }
        block += "\r\n";
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::int64_t left = size;
    while (left > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
        if (n < block.size())
            n = block.rfind('\n', n - 1) + 1;  // end with a whole record
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= static_cast<std::int64_t>(n);
        if (n == 0)
            break;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Runs awk -F';' '{print NF}' FILE > /dev/null.
void runAwk(const std::string& path)
{
    bench::runProgram({"awk", "-F;", "{print NF}", path}, "/dev/null");
}

// Opens the file as the open command does for variable records with CR/LF.
void openDataFile(const std::string& path)
{
    AppState& s = appState();
    resetToStartValues(s);
    s.RecForm = RecordForm::Variable;
    s.RecEnd = RecordEnd::Yes;
    s.RecDelim = "\n";
    s.InFileName = path;
    s.FileTitle = platform::fileNamePart(path);
    ScanDataFile();
    s.FieldDelim = ";";
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::int64_t size = argc > 1 ? parseSize(argv[1]) : std::int64_t{1} << 30;
        std::filesystem::path tempDir;
        std::string path;
        if (argc > 2) {
            path = std::filesystem::absolute(argv[2]).string();
        } else {
            tempDir = bench::makeTemporaryDirectory("bench-structure");
            path = (tempDir / "FIELDS.DAT").string();
        }
        // The structure file lands in the current directory, beside the data file.
        platform::setCurrentDir(std::filesystem::path(path).parent_path().string());

        std::printf("writing %lld bytes to %s\n", static_cast<long long>(size), path.c_str());
        writeRecords(path, size);
        runAwk(path);  // also brings the file into the page cache

        SilentScreen screen;
        AppState& s = appState();
        s.UI = &screen;
        QuietDisplay display;
        constexpr int runs = 5;
        double scanSeconds = 1e300;
        double openSeconds = 1e300;
        for (int i = 0; i < runs; ++i) {
            openSeconds = std::min(openSeconds, secondsOf([&] { openDataFile(path); }));
            display = QuietDisplay{};
            scanSeconds = std::min(scanSeconds, secondsOf([&] { ScanFieldStructure(display); }));
        }
        const long peak = peakKibibytes();
        const double awkSeconds = bestOf(runs, [&] { runAwk(path); });

        const double megabytes = static_cast<double>(s.FileSize) / 1e6;
        std::printf("file size          %lld bytes, %d records\n", static_cast<long long>(s.FileSize), s.RecCount);
        std::printf("ScanFieldStructure %.3f s  (%.0f MB/s), %d fields, RecLen %d, last record shown %s\n",
                    scanSeconds, megabytes / scanSeconds, s.MaxFieldCount, s.RecLen, RecordNoText(display.record).c_str());
        std::printf("ScanDataFile       %.3f s  (%.0f MB/s), the record-length scan of the same file\n", openSeconds,
                    megabytes / openSeconds);
        std::printf("throughput         %.2f (structure scan / record-length scan)\n", openSeconds / scanSeconds);
        std::printf("awk -F';' NF       %.3f s  (%.0f MB/s)\n", awkSeconds, megabytes / awkSeconds);
        std::printf("ratio              %.1f (awk / scan, best of %d each)\n", awkSeconds / scanSeconds, runs);
        std::printf("peak memory        %ld KiB\n", peak);

        const bool measured = s.MaxFieldCount == Fields && display.widthLines == Fields;
        s.DataFile.close();
        s.DataOpen = 0;
        if (!tempDir.empty())
            std::filesystem::remove_all(tempDir);
        else
            std::filesystem::remove(std::filesystem::path(path).parent_path() / s.StructFileName.str());
        return measured ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_structure: %s\n", e.what());
        return 2;
    }
}
