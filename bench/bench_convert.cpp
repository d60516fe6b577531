// The data conversion pass against `dd conv=ascii,unblock cbs=80`,
// `iconv -f IBM273 -t CP1252` and `cat IN > OUT` (a plain copy, the limit of
// any pass over the file) on the same file, in the same run: the times, the
// ratios and the peak memory of the pass.
//
//   bench_convert [SIZE[K|M|G]] [DIR]
//
// SIZE defaults to 1G: 80-byte EBCDIC (CCSID 273) records without line ends,
// of letters, digits and blanks, which both code pages hold. The pass
// translates them EBCTOANS and adds CR LF, once on its own thread alone and
// once with the threads it chooses, which write the records into their
// places in the output. DIR defaults to a fresh temporary directory, removed
// afterwards.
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
#include <thread>
#include <vector>

#include <unistd.h>

#include "benchsupport.h"
#include "convert/convertfromstate.h"
#include "convert/conversionsettings.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

using bench::bestOf;
using bench::parseSize;
using bench::peakKibibytes;
using bench::runProgram;
using bench::secondsOf;
using bench::SilentScreen;

constexpr int RecordLength = 80;

// A run dialog without a window; it counts how often the pass lets it catch up.
class NoWindow : public bench::NoWindow {
public:
    int refreshes = 0;
    void refresh() override { ++refreshes; }
};

unsigned char ebcdic(char c)
{
    if (c >= 'A' && c <= 'I') return static_cast<unsigned char>(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R') return static_cast<unsigned char>(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z') return static_cast<unsigned char>(0xE2 + (c - 'S'));
    if (c >= 'a' && c <= 'i') return static_cast<unsigned char>(0x81 + (c - 'a'));
    if (c >= 'j' && c <= 'r') return static_cast<unsigned char>(0x91 + (c - 'j'));
    if (c >= 's' && c <= 'z') return static_cast<unsigned char>(0xA2 + (c - 's'));
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(0xF0 + (c - '0'));
    return 0x40;
}

// Whole records up to size bytes; a block of random records is written over and over.
std::int64_t writeRecords(const std::string& path, std::int64_t size)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789     ";
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string block(std::size_t{8} << 20, '\0');
    block.resize(block.size() / RecordLength * RecordLength);
    for (char& byte : block)
        byte = static_cast<char>(ebcdic(alphabet[pick(random)]));
    const std::int64_t records = size / RecordLength;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::int64_t left = records * RecordLength;
    while (left > 0) {
        const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
        out.write(block.data(), n);
        left -= n;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return records;
}

void loadTable(const std::string& path, CodeTable& table)
{
    const std::string bytes = platform::readFile(path);
    if (bytes.size() < table.size())
        throw std::runtime_error("short code table " + path);
    std::copy_n(bytes.begin(), table.size(), table.begin());
}

} // namespace

// The whole zandor-convert process over the same file, the same conversion:
// its best time and its peak memory.
std::pair<double, long> timeConverterProcess(const std::string& input, const std::filesystem::path& dir, int runs)
{
    ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
    const std::string output = (dir / "cli.out").string();
    long peak = 0;
    const double seconds = bestOf(runs, [&] {
        peak = std::max(peak, runProgram({ZANDOR_CONVERT, "-q", "-t", "ebcdic", "-f", "80", "--crlf", "no", "-T",
                                          "ebctoans", "--force", "-o", output, input})
                                  .peakKibibytes);
    });
    std::filesystem::remove(output);
    return {seconds, peak};
}

struct JobTimes {
    double serial = 0;       // zandor-convert -j 1
    double parallel = 0;     // zandor-convert -j 4
    double catSerial = 0;    // four cats one after the other
    double catParallel = 0;  // four cats at once
};

// Four files of a quarter of the size: zandor-convert -j 4 on all of them,
// four at a time in one process (each on its share of the processors),
// against -j 1, the same process converting them one after the other. Four
// cats of the same files, at once and one after the other, show how far the
// machine itself lets four writers go side by side.
JobTimes timeConverterJobs(const std::filesystem::path& dir, std::int64_t size, int runs)
{
    std::vector<std::string> inputs;
    for (int k = 1; k <= 4; ++k) {
        inputs.push_back((dir / ("QUART" + std::to_string(k) + ".DAT")).string());
        writeRecords(inputs.back(), size / 4);
    }
    const std::vector<std::string> options{ZANDOR_CONVERT, "-q", "-t", "ebcdic", "-f", "80", "--crlf", "no",
                                           "-T", "ebctoans"};
    // Each run writes fresh outputs, as a nightly job into an empty directory:
    // replacing a file by rename makes ext4 flush the new one to disk at once,
    // and four of those at a time wait for the disk, not for the processors.
    const auto removeOutputs = [&] {
        for (const std::string& input : inputs)
            std::filesystem::remove(dir / (std::filesystem::path(input).stem().string() + "c.dat"));
    };
    const auto [serial, parallel] = bench::bestInTurns(
        runs,
        [&] {
            removeOutputs();
            std::vector<std::string> args = options;
            args.insert(args.end(), {"-j", "1"});
            args.insert(args.end(), inputs.begin(), inputs.end());
            runProgram(args);
        },
        [&] {
            removeOutputs();
            std::vector<std::string> args = options;
            args.insert(args.end(), {"-j", "4"});
            args.insert(args.end(), inputs.begin(), inputs.end());
            runProgram(args);
        });
    removeOutputs();
    const auto quoted = [](const std::string& path) {
        std::string text = "'";
        for (const char c : path)
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return text + "'";
    };
    const auto catScript = [&](const char* between) {
        std::string script;
        for (const std::string& input : inputs)
            script += "cat " + quoted(input) + " > " + quoted(input + ".cat") + between;
        return script + "wait";
    };
    const auto removeCopies = [&] {
        for (const std::string& input : inputs)
            std::filesystem::remove(input + ".cat");
    };
    const auto [catSerial, catParallel] = bench::bestInTurns(
        runs,
        [&] {
            removeCopies();
            runProgram({"sh", "-c", catScript("; ")});
        },
        [&] {
            removeCopies();
            runProgram({"sh", "-c", catScript(" & ")});
        });
    removeCopies();
    for (const std::string& input : inputs)
        std::filesystem::remove(input);
    return {serial, parallel, catSerial, catParallel};
}

int main(int argc, char** argv)
{
    try {
        const std::int64_t size = argc > 1 ? parseSize(argv[1]) : std::int64_t{1} << 30;
        std::filesystem::path dir;
        bool removeDir = false;
        if (argc > 2) {
            dir = argv[2];
        } else {
            dir = bench::makeTemporaryDirectory("bench-convert");
            removeDir = true;
        }
        const std::string input = (dir / "KUNDEN.DAT").string();
        std::printf("writing %lld bytes of 80-byte EBCDIC records to %s\n", static_cast<long long>(size),
                    input.c_str());
        const std::int64_t records = writeRecords(input, size);
        const long peakBefore = peakKibibytes();

        SilentScreen screen;
        NoWindow display;
        AppState& s = appState();
        s.UI = &screen;
        resetToStartValues(s);
        loadTable(std::string(ZANDOR_DATA_DIR) + "/ebctoans.con", s.EbcToAnsTable);
        platform::setCurrentDir(dir.string());
        const std::string output = (dir / "KUNDENc.dat").string();

        constexpr int runs = 3;
        // The pass as the run dialog starts it; threads 1 keeps it to the
        // pass's own thread, 0 lets it choose.
        const auto timePass = [&](std::size_t threads, const char* label) {
            double best = 1e300;
            std::size_t used = 0;
            for (int run = 0; run < runs; ++run) {
                std::filesystem::remove(output);
                ::sync();
                rusage before{};
                ::getrusage(RUSAGE_SELF, &before);
                best = std::min(best, secondsOf([&] {
                    s.WorkDir = dir.string();
                    s.InFileName = input;
                    s.DataFile.open(input);
                    s.DataOpen = 1;
                    s.FileSize = s.DataFile.size();
                    s.RecType = CharacterSet::Ebcdic;
                    s.RecForm = RecordForm::Fix;
                    s.RecEnd = RecordEnd::No;
                    s.RecLen = RecordLength;
                    s.RecCount = static_cast<std::int32_t>(records);
                    s.TransName = Translation::EbcToAns;
                    s.OutFileName = "KUNDENc.dat";
                    PrepareDataRun(display);
                    ConversionSettings settings = SettingsFromState(s, nullptr);
                    settings.placedThreads = threads;
                    settings.start = RunStateFromState(s);
                    RecordSource source(s.DataFile);
                    OutputTarget target = OutputTargetOf(settings);
                    used = RunDataPass(settings, source, target, display).threads;
                    s.DataFile.close();
                    s.DataOpen = 0;
                }));
                rusage after{};
                ::getrusage(RUSAGE_SELF, &after);
                auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
                std::printf("%s %d: user %.3f s, system %.3f s, %zu converting thread(s)\n", label, run + 1,
                            seconds(after.ru_utime) - seconds(before.ru_utime),
                            seconds(after.ru_stime) - seconds(before.ru_stime), used);
            }
            return std::pair{best, used};
        };
        const double serialPassSeconds = timePass(1, "pass, one thread").first;
        const auto serialOutputSize = static_cast<std::int64_t>(std::filesystem::file_size(output));
        const auto [passSeconds, passThreads] = timePass(0, "pass");
        const long peakAfter = peakKibibytes();
        const auto outputSize = static_cast<std::int64_t>(std::filesystem::file_size(output));
        std::filesystem::remove(output);

        const std::string ddOut = (dir / "dd.out").string();
        const double ddSeconds = bestOf(runs, [&] {
            runProgram({"dd", "if=" + input, "of=" + ddOut, "conv=ascii,unblock", "cbs=80", "status=none"});
        });
        std::filesystem::remove(ddOut);
        const std::string iconvOut = (dir / "iconv.out").string();
        const double iconvSeconds =
            bestOf(runs, [&] { runProgram({"iconv", "-f", "IBM273", "-t", "CP1252", input}, iconvOut); });
        std::filesystem::remove(iconvOut);
        const std::string catOut = (dir / "cat.out").string();
        const double catSeconds = bestOf(runs, [&] { runProgram({"cat", input}, catOut); });
        std::filesystem::remove(catOut);
        const auto [processSeconds, processPeak] = timeConverterProcess(input, dir, runs);
        const JobTimes jobs = timeConverterJobs(dir, size, runs);

        const double megabytes = static_cast<double>(records * RecordLength) / 1e6;
        std::printf("file size       %lld bytes, %lld records\n", static_cast<long long>(records * RecordLength),
                    static_cast<long long>(records));
        const bool rightSize =
            outputSize == records * (RecordLength + 2) && serialOutputSize == records * (RecordLength + 2);
        std::printf("data pass       %.3f s  (%.0f MB/s), output %lld bytes%s, %d screen refreshes in all runs\n",
                    passSeconds, megabytes / passSeconds, static_cast<long long>(outputSize),
                    rightSize ? "" : "  (WRONG OUTPUT SIZE)", display.refreshes);
        std::printf("threads         %zu converting at once (%u processors); one thread %.3f s, %.2f times that\n",
                    passThreads, std::thread::hardware_concurrency(), serialPassSeconds,
                    serialPassSeconds / passSeconds);
        std::printf("dd              %.3f s  (%.0f MB/s)\n", ddSeconds, megabytes / ddSeconds);
        std::printf("iconv           %.3f s  (%.0f MB/s)\n", iconvSeconds, megabytes / iconvSeconds);
        std::printf("cat IN > OUT    %.3f s  (%.0f MB/s)\n", catSeconds, megabytes / catSeconds);
        std::printf("ratio           dd / pass %.2f, iconv / pass %.2f (best of %d each)\n", ddSeconds / passSeconds,
                    iconvSeconds / passSeconds, runs);
        std::printf("pass / cat      %.2f (the pass takes that many times a plain copy)\n", passSeconds / catSeconds);
        std::printf("peak memory     %ld KiB (before the pass %ld KiB)\n", peakAfter, peakBefore);
        std::printf("zandor-convert  %.3f s  (%.0f MB/s), peak memory %ld KiB; dd / it %.2f, iconv / it %.2f\n",
                    processSeconds, megabytes / processSeconds, processPeak, ddSeconds / processSeconds,
                    iconvSeconds / processSeconds);
        std::printf("-j 4            four quarters in one process %.3f s one after the other (-j 1), %.3f s four at "
                    "a time: %.2f times faster\n",
                    jobs.serial, jobs.parallel, jobs.serial / jobs.parallel);
        std::printf("four cats       %.3f s one after the other, %.3f s at once: %.2f times faster; -j 4 / cats at "
                    "once %.2f\n",
                    jobs.catSerial, jobs.catParallel, jobs.catSerial / jobs.catParallel,
                    jobs.parallel / jobs.catParallel);

        if (removeDir)
            std::filesystem::remove_all(dir);
        else
            std::filesystem::remove(input);
        return rightSize ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_convert: %s\n", e.what());
        return 2;
    }
}
