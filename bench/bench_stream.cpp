// zandor-convert on standard input and output against the same run by name:
// `cat big | zandor-convert ... - > out` and `zandor-convert ... -o out big`,
// best of three each, taken in turns; their ratio; and the time until the
// first line of `cat big | zandor-convert ... - | head -1` arrives. Beside
// them, the same bytes through a plain pipe (`cat big | cat > out`) and a
// plain copy (`cat big > out`): what a pipe itself costs on this machine.
// Usage: bench_stream [MiB]   (default 1024). Exit status 1 when the outputs differ.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

double seconds(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void writeLines(const std::string& path, std::size_t mebibytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string block;
    for (std::size_t k = 0; block.size() < (std::size_t{1} << 20); ++k)
        block += "KUNDE " + std::to_string(100000 + k) + std::string(60, static_cast<char>('A' + k % 26)) + "\r\n";
    for (std::size_t m = 0; m < mebibytes; ++m)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

double firstLine(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[256] = {};
    const bool got = pipe && std::fgets(line, sizeof line, pipe);
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (pipe)
        ::pclose(pipe);
    return got ? taken : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const fs::path dir = fs::temp_directory_path() / ("bench_stream." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string big = (dir / "BIG.DAT").string();
    writeLines(big, mebibytes);
    const std::string program = std::string(ZANDOR_CONVERT) + " -q -T anstoasc ";
    const std::string byName = program + "--force -o " + (dir / "named.txt").string() + " " + big;
    const std::string streamed = "cat " + big + " | " + program + "- > " + (dir / "streamed.txt").string();
    // Each run starts without an old output: the run by name keeps an old one
    // until its new one is complete, where the shell's `>` empties it first, and
    // the system's cost of new pages for a second GiB would be on one side only.
    const auto fresh = [&](const std::string& command, const char* output) {
        fs::remove(dir / output);
        return seconds(command);
    };
    const std::string copied = "cat " + big + " > " + (dir / "copied.txt").string();
    const std::string piped = "cat " + big + " | cat > " + (dir / "copied.txt").string();
    double bestName = 1e9;
    double bestStream = 1e9;
    double bestCopy = 1e9;
    double bestPipe = 1e9;
    for (int round = 0; round < 3; ++round) {
        bestName = std::min(bestName, fresh(byName, "named.txt"));
        bestStream = std::min(bestStream, fresh(streamed, "streamed.txt"));
        bestCopy = std::min(bestCopy, fresh(copied, "copied.txt"));
        bestPipe = std::min(bestPipe, fresh(piped, "copied.txt"));
    }
    fs::remove(dir / "copied.txt");
    const bool same = std::system(("cmp -s " + (dir / "named.txt").string() + " " + (dir / "streamed.txt").string())
                                      .c_str()) == 0;
    const double first = firstLine("cat " + big + " | " + program + "- | head -1");
    std::printf("input %zu MiB, records of 80 bytes with CR LF, -T anstoasc\n", mebibytes);
    std::printf("by name:        %.3f s\n", bestName);
    std::printf("stdin, stdout:  %.3f s\n", bestStream);
    std::printf("ratio (stream / by name): %.2f\n", bestStream / bestName);
    std::printf("first line of | head -1: %.4f s\n", first);
    std::printf("cat > out:      %.3f s; cat | cat > out: %.3f s, ratio %.2f; stream / cat | cat: %.2f\n", bestCopy,
                bestPipe, bestPipe / bestCopy, bestStream / bestPipe);
    std::printf("outputs %s\n", same ? "equal" : "DIFFER");
    fs::remove_all(dir);
    return same ? 0 : 1;
}
