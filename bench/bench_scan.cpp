// The record-length scan of a variable file against `wc -l` on the same file,
// in the same run: both times, their ratio and the memory the scan itself takes.
//
//   bench_scan [SIZE[K|M|G]] [FILE]
//
// SIZE defaults to 1G; FILE defaults to a file in a fresh temporary directory,
// removed afterwards. A given FILE is overwritten and kept.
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
#include <utility>
#include <vector>

#include <unistd.h>

#include "benchsupport.h"
#include "state/appstate.h"
#include "input/scandatafile.h"
#include "platform/filesys.h"

namespace {

using bench::bestInTurns;
using bench::parseSize;
using bench::secondsOf;
using bench::SilentScreen;

// Lines of 1 to 160 bytes (80 on average) with their line feed, up to size bytes.
// A block of random lines is written over and over; only the end is cut to a
// whole line.
void writeLines(const std::string& path, std::int64_t size)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> lineLength(0, 159);
    std::string block;
    while (block.size() < (std::size_t{8} << 20)) {
        const int length = lineLength(random);
        for (int i = 0; i < length; ++i)
            block.push_back(static_cast<char>('A' + (i * 7 + length) % 26));
        block.push_back('\n');
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::int64_t left = size;
    while (left > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
        if (static_cast<std::int64_t>(n) < static_cast<std::int64_t>(block.size())) {
            // End with a whole line.
            n = block.rfind('\n', n - 1) + 1;
        }
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= static_cast<std::int64_t>(n);
        if (n == 0)
            break;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Runs `wc -l FILE` and returns the count it prints.
std::int64_t wcLines(const std::string& path)
{
    return std::stoll(bench::runProgram({"wc", "-l", path}, {}, true).output);
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long statusKibibytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Starts the peak resident size afresh from the current one, so that the
// file writer's memory does not count as the scan's; false where the kernel
// does not offer it.
bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::int64_t size = argc > 1 ? parseSize(argv[1]) : std::int64_t{1} << 30;
        std::filesystem::path tempDir;
        std::string path;
        if (argc > 2) {
            path = argv[2];
        } else {
            tempDir = bench::makeTemporaryDirectory("bench-scan");
            path = (tempDir / "LINES.DAT").string();
        }

        std::printf("writing %lld bytes to %s\n", static_cast<long long>(size), path.c_str());
        writeLines(path, size);
        std::int64_t lines = wcLines(path);  // also brings the file into the page cache

        SilentScreen screen;
        AppState& s = appState();
        s.UI = &screen;
        const long residentBefore = statusKibibytes("VmRSS");
        const bool peakKnown = resetPeakResident();
        constexpr int runs = 5;
        const auto [scanSeconds, wcSeconds] = bestInTurns(
            runs,
            [&] {
                resetToStartValues(s);
                s.RecForm = RecordForm::Variable;
                s.RecEnd = RecordEnd::Yes;
                s.RecDelim = "\n";
                s.InFileName = path;
                s.FileTitle = platform::fileNamePart(path);
                ScanDataFile();
            },
            [&] { lines = wcLines(path); });
        // The data file stays open after the scan, with its buffer.
        const long residentAfter = statusKibibytes("VmRSS");
        const long peakDuring = statusKibibytes("VmHWM");

        const double megabytes = static_cast<double>(s.FileSize) / 1e6;
        std::printf("file size       %lld bytes, %lld lines\n", static_cast<long long>(s.FileSize),
                    static_cast<long long>(lines));
        std::printf("ScanDataFile    %.3f s  (%.0f MB/s), RecCount %d, RecLen %d%s\n", scanSeconds,
                    megabytes / scanSeconds, s.RecCount, s.RecLen,
                    s.RecCount == lines ? "" : "  (COUNT DIFFERS FROM wc -l)");
        std::printf("wc -l           %.3f s  (%.0f MB/s)\n", wcSeconds, megabytes / wcSeconds);
        std::printf("ratio           %.2f (scan / wc -l, best of %d each, in turns)\n", scanSeconds / wcSeconds, runs);
        if (peakKnown)
            std::printf("scan memory     %+ld KiB resident after the scan, peak %+ld KiB (against %ld KiB before)\n",
                        residentAfter - residentBefore, peakDuring - residentBefore, residentBefore);
        else
            std::printf("scan memory     %+ld KiB resident after the scan (against %ld KiB before)\n",
                        residentAfter - residentBefore, residentBefore);

        s.DataFile.close();
        s.DataOpen = 0;
        if (!tempDir.empty())
            std::filesystem::remove_all(tempDir);
        return s.RecCount == lines ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_scan: %s\n", e.what());
        return 2;
    }
}
