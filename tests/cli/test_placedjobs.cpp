// Several large fixed inputs at once (-j): each pass takes its share of the
// processors for records written into their places, and what the run says
// and writes is what converting each input alone says and writes, whatever
// the record length, size, control bytes or a missing input among them; the
// status is the worst of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "clirun.h"
#include "support/tempdir.h"

namespace {

// Fixed EBCDIC records of length bytes, over 8 MiB (where the pass takes
// threads); now and then one holds a byte that becomes a control byte.
std::string fixedRecords(std::mt19937& random, std::size_t length)
{
    const std::size_t records = ((std::size_t{9} << 20) + random() % (std::size_t{2} << 20)) / length;
    std::string bytes(records * length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(0xC1 + random() % 9);
    for (int k = 0; k < 3; ++k)
        bytes[random() % bytes.size()] = 0x05;
    // Now and then a last record the end cuts short.
    if (random() % 2 == 0)
        bytes.resize(bytes.size() - 1 - random() % (length - 1));
    return bytes;
}

TEST(CliPlacedJobs, LargeFixedInputsAtOnceWriteAndSayWhatEachAloneDoes)
{
    constexpr unsigned seed = 2512;
    std::mt19937 random(seed);
    for (int round = 0; round < 3; ++round) {
        const std::size_t length = 20 + random() % 180;
        const std::size_t count = 3 + random() % 2;
        const std::size_t missing = random() % (count + 1);  // count: none missing
        const std::vector<std::string> options{"-q", "-t", "ebcdic", "-f", std::to_string(length), "--crlf", "no",
                                               "-T", "ebctoans", "--hexlog", "controls.log"};
        TempDir alone;
        std::vector<std::string> inputs;
        std::map<std::string, std::string> files;
        for (std::size_t k = 0; k < count; ++k) {
            inputs.push_back("IN" + std::to_string(k) + ".DAT");
            if (k != missing)
                files[inputs.back()] = fixedRecords(random, length);
        }
        for (const auto& [name, bytes] : files)
            alone.write(name, bytes);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << ": records of " << length
                                        << " bytes, " << count << " inputs, missing " << missing);
        // The model: one input after the other, each in a run of its own.
        std::string said;
        int worst = 0;
        std::string log;
        for (const std::string& input : inputs) {
            std::vector<std::string> arguments = options;
            arguments.push_back(input);
            const CliResult one = RunCli(alone.path(), arguments);
            said += SaidIn(one, alone.path());
            worst = std::max(worst, one.status);
            const auto files = FilesIn(alone.path());
            if (const auto found = files.find("controls.log"); found != files.end())
                log += found->second;
            std::filesystem::remove(alone.file("controls.log"));
        }
        const auto each = FilesIn(alone.path());
        for (const std::string jobs : {"1", "4"}) {
            TempDir together;
            for (const auto& [name, bytes] : files)
                together.write(name, bytes);
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), {"-j", jobs});
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            const CliResult all = RunCli(together.path(), arguments);
            EXPECT_EQ(all.status, worst) << "-j " << jobs;
            EXPECT_EQ(SaidIn(all, together.path()), said) << "-j " << jobs;
            auto written = FilesIn(together.path());
            EXPECT_EQ(written["controls.log"], log) << "-j " << jobs;
            written.erase("controls.log");
            EXPECT_TRUE(written == each) << "-j " << jobs << ": the outputs differ from each input's alone";
        }
    }
}

} // namespace
