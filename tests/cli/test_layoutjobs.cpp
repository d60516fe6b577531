// zandor-convert --layout -j N on random files large enough for many blocks:
// fixed, descriptor-word, blocked and line records in every output form give the same
// bytes, status and closing lines (the invalid fields with their record
// numbers) as one thread.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "clirun.h"
#include "support/tempdir.h"

namespace {

const char* const Store = "01 STORE.\n 05 STORE-ID PIC X(2).\n 05 SALE-COUNT PIC 9.\n"
                          " 05 SALE OCCURS 0 TO 3 TIMES DEPENDING ON SALE-COUNT.\n"
                          "  10 AMOUNT PIC S9(3)V9 COMP-3.\n 05 NOTE PIC X(3).\n";

// Bytes that are now valid digits, zones and signs, now not.
std::string randomBytes(std::mt19937& rng, std::size_t count, bool lines)
{
    const unsigned char alphabet[] = {0xF0, 0xF2, 0xF9, 0xC1, 0x12, 0x3C, 0x5D, 0x40, 0x00, 0x99, 0x0C, ',', '"'};
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
    if (lines)
        for (char& c : bytes)
            c = c == '\n' ? ' ' : c;
    return bytes;
}

struct Form {
    const char* name;
    std::vector<std::string> arguments;
};

std::string word(std::size_t length);
std::string randomBlocks(std::mt19937& rng);

std::string randomFile(std::mt19937& rng, const std::string& form)
{
    if (form == "bdw")
        return randomBlocks(rng);
    std::string file;
    while (file.size() < (std::size_t{3} << 19)) {
        const std::size_t length = 3 + rng() % 13;
        const std::string record = randomBytes(rng, length, form == "lines");
        if (form == "fixed")
            file += randomBytes(rng, 12, false);
        else if (form == "rdw")
            file += word(length + 4) + record;
        else
            file += record + (rng() % 3 == 0 ? "\r\n" : "\n");
    }
    return file;
}

std::string word(std::size_t length)
{
    return {static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), 0, 0};
}

// Blocks of up to some thousand bytes, each of records after their words.
std::string randomBlocks(std::mt19937& rng)
{
    std::string file;
    while (file.size() < (std::size_t{3} << 19)) {
        std::string block;
        const std::size_t records = rng() % 400;
        for (std::size_t r = 0; r < records; ++r) {
            const std::size_t length = 3 + rng() % 13;
            block += word(length + 4) + randomBytes(rng, length, false);
        }
        file += word(block.size() + 4) + block;
    }
    return file;
}

TEST(LayoutJobs, SeveralThreadsWriteWhatOneWrites)
{
    TempDir dir;
    dir.write("STORE.cpy", Store);
    std::mt19937 rng(31337);
    const Form forms[] = {{"fixed", {"-f"}}, {"rdw", {"--rdw"}}, {"lines", {"-v", "lf"}}, {"bdw", {"--bdw"}}};
    const char* const formats[] = {"csv", "jsonl", "text"};
    for (int round = 0; round < 2; ++round) {
        for (const Form& form : forms) {
            const std::string format = formats[rng() % std::size(formats)];
            SCOPED_TRACE(std::string(form.name) + " " + format);
            dir.write("in.dat", randomFile(rng, form.name));
            std::vector<CliResult> runs;
            for (const char* jobs : {"1", "4", "3"}) {
                std::vector<std::string> arguments{"--layout", "STORE.cpy", "--format", format, "-j", jobs, "-o", "-"};
                arguments.insert(arguments.end(), form.arguments.begin(), form.arguments.end());
                arguments.push_back("in.dat");
                runs.push_back(RunCli(dir.path(), arguments));
            }
            ASSERT_EQ(runs[0].status, 0) << runs[0].err;
            ASSERT_GT(runs[0].out.size(), std::size_t{100000});
            for (std::size_t k = 1; k < runs.size(); ++k) {
                EXPECT_EQ(runs[k].status, runs[0].status);
                EXPECT_TRUE(runs[k].out == runs[0].out) << "output of run " << k << " differs";
                EXPECT_EQ(runs[k].err, runs[0].err);
            }
        }
    }
}

// An empty input gives an empty output (JSON lines have no header) and is no
// failure to write, in every record form and on threads too.
TEST(LayoutJobs, AnEmptyInputIsAnEmptyOutput)
{
    TempDir dir;
    dir.write("STORE.cpy", Store);
    dir.write("empty.dat", "");
    for (const std::vector<std::string>& form : {std::vector<std::string>{"-f"}, {"--rdw"}, {"--bdw"}, {"-v", "lf"}}) {
        SCOPED_TRACE(form.front());
        std::vector<std::string> arguments{"--layout", "STORE.cpy", "-j", "2", "-o", "-", "empty.dat"};
        arguments.insert(arguments.begin() + 2, form.begin(), form.end());
        const CliResult run = RunCli(dir.path(), arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
