// zandor-convert --layout -j N on a layout whose fields lie at fixed places
// (text and packed fields decoded straight into the line): random files of
// many blocks, mostly valid records and now and then an invalid or quoted
// field, give the same bytes, status and closing lines on threads as on one.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "clirun.h"
#include "support/tempdir.h"

namespace {

const char* const Sales = "       01  SALE.\n"
                          "           05  KEY-NO     PIC X(6).\n"
                          "           05  STORE-NO   PIC S9(3) COMP-3.\n"
                          "           05  QTY        PIC S9(9) COMP-3.\n"
                          "           05  PRICE      PIC S9(9)V99 COMP-3.\n"
                          "           05  RATE       PIC 9(2)V9(4) COMP-3.\n";

// One packed field of bytes size: digits and a sign, or now and then not.
void packed(std::mt19937& rng, std::string& out, std::size_t size)
{
    const unsigned signs[] = {0xC, 0xD, 0xF};
    for (std::size_t i = 0; i < size; ++i) {
        unsigned high = rng() % 10, low = i + 1 == size ? signs[rng() % 3] : rng() % 10;
        if (rng() % 400 == 0)
            high = 0xA + rng() % 6;  // no digit
        out += static_cast<char>(high << 4 | low);
    }
}

std::string randomFile(std::mt19937& rng)
{
    // Digits, a blank, and now and then a comma or a quote (EBCDIC 037).
    const unsigned char text[] = {0xF0, 0xF3, 0xF9, 0x40, 0xC1, 0x6B, 0x7F};
    std::string file;
    while (file.size() < (std::size_t{3} << 19)) {
        for (int i = 0; i < 6; ++i)
            file += static_cast<char>(rng() % 50 == 0 ? text[rng() % std::size(text)] : text[rng() % 5]);
        packed(rng, file, 2);
        packed(rng, file, 5);
        packed(rng, file, 6);
        packed(rng, file, 4);
    }
    file.resize(file.size() - rng() % 10);  // a short last record now and then
    return file;
}

TEST(LayoutFixedJobs, SeveralThreadsWriteWhatOneWrites)
{
    TempDir dir;
    dir.write("SALE.cpy", Sales);
    std::mt19937 rng(2612);
    const char* const formats[] = {"csv", "jsonl", "text"};
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        dir.write("in.dat", randomFile(rng));
        std::vector<CliResult> runs;
        for (const char* jobs : {"1", "4", "3"})
            runs.push_back(RunCli(dir.path(), {"--layout", "SALE.cpy", "-f", "--format", format, "-j", jobs, "-o", "-", "in.dat"}));
        ASSERT_EQ(runs[0].status, 0) << runs[0].err;
        ASSERT_GT(runs[0].out.size(), std::size_t{1} << 20);
        EXPECT_NE(runs[0].err.find("ungültige Felder"), std::string::npos) << runs[0].err;
        for (std::size_t k = 1; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k].status, runs[0].status);
            EXPECT_TRUE(runs[k].out == runs[0].out) << "output of run " << k << " differs";
            EXPECT_EQ(runs[k].err, runs[0].err);
        }
    }
    // --strict stops at the first invalid field on any number of threads, and writes nothing.
    std::vector<CliResult> strict;
    for (const char* jobs : {"1", "4"})
        strict.push_back(RunCli(dir.path(), {"--layout", "SALE.cpy", "-f", "--strict", "-j", jobs, "-o", "out.csv", "in.dat"}));
    EXPECT_EQ(strict[0].status, 1);
    EXPECT_EQ(strict[1].status, 1);
    EXPECT_EQ(strict[1].err, strict[0].err);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

} // namespace
