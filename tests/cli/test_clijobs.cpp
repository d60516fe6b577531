// Several inputs converted at once (-j): each on a thread of the one process,
// checked against the plain model of converting each input alone.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clirun.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// An input of one of the kinds a run meets: converted, refused with two lines, missing.
struct InputKind {
    const char* what;
    // Makes the content from the generator; null stands for an input that is named but not
    // written. A plain function pointer is enough because the lambdas in the table capture
    // nothing.
    std::string (*bytes)(std::mt19937&);
};

// Gives 1 to 40 records of one common length from 1 to 12. Their bytes are lower-case letters, so
// end must not be one of these, or a record would break apart. '\n' stands for CR LF; another end
// is added as the single byte.
std::string records(std::mt19937& random, char end)
{
    std::string bytes;
    const int count = 1 + static_cast<int>(random() % 40);
    const std::size_t length = 1 + random() % 12;
    for (int r = 0; r < count; ++r) {
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<char>('a' + random() % 26));
        if (end == '\n')
            bytes += "\r\n";
        else
            bytes.push_back(end);
    }
    return bytes;
}

// Overwrites size bytes from at on, lowest byte first: 65 in two bytes becomes 41 00. The place
// must already exist in the string, and size may be at most 4, since a 32-bit value cannot be
// shifted further.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int k = 0; k < size; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// A dBase III table of one character field of 2 bytes.
std::string dbaseTable(std::mt19937& random)
{
    const std::uint32_t count = 1 + random() % 6;
    std::string header(32, '\0');
    header[0] = 0x03;
    putLittleEndian(header, 4, count, 4);
    // Length of the whole header: 32 bytes of file header, 32 for the one field and the closing
    // 0x0D, 65 together.
    putLittleEndian(header, 8, 32 + 32 + 1, 2);
    // A record is one byte for the deletion mark plus the two bytes of the field.
    putLittleEndian(header, 10, 1 + 2, 2);
    std::string field(32, '\0');
    // Replaces four zero bytes by four letters, so the descriptor keeps its 32 bytes and the name
    // stays padded with zeros.
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    field[16] = 2;
    std::string table = header + field + "\x0D";
    // About one record in four is marked as deleted. Each adds the 3 bytes announced in the
    // header, so two records make a table of 65 + 6 + 1 = 72 bytes.
    for (std::uint32_t r = 0; r < count; ++r)
        table += std::string(random() % 4 == 0 ? "*" : " ") + static_cast<char>('a' + random() % 26) + "x";
    return table + "\x1A";
}

// "many lines" ends in one line of 300,000 bytes, far longer than the records before it, and
// "empty" is a file of no bytes, unlike "missing", where there is no file.
const InputKind Kinds[] = {
    {"table", dbaseTable},
    {"lines", [](std::mt19937& random) { return records(random, '\n'); }},
    {"many lines", [](std::mt19937& random) { return records(random, '\n') + std::string(300'000, 'x') + "\r\n"; }},
    {"no line end", [](std::mt19937& random) { return std::string(1 + random() % 50, 'z'); }},
    {"semicolons", [](std::mt19937& random) { return records(random, ';'); }},
    {"empty", [](std::mt19937&) { return std::string(); }},
    {"missing", nullptr},
};

// No set may be empty, because the trace of a failing round prints the first element.
const std::vector<std::vector<std::string>> OptionSets = {
    {"--number"},
    {"-v", ";", "--number"},
    {"--prefix", "AB", "--force"},
    {"-v", "crlf", "--fields", ";"},
    {"--split", "3"},
};

TEST(CliJobs, SeveralAtOnceSayAndWriteWhatEachAloneDoes)
{
    // Fixed, so each run of the test goes through the same twelve rounds and a failure comes back
    // by itself.
    constexpr unsigned seed = 2126;
    std::mt19937 random(seed);
    for (int round = 0; round < 12; ++round) {
        const std::vector<std::string>& options = OptionSets[random() % OptionSets.size()];
        const std::size_t count = 2 + random() % 5;
        TempDir together;
        TempDir alone;
        std::vector<std::string> inputs;
        std::string kinds;
        for (std::size_t k = 0; k < count; ++k) {
            const InputKind& kind = Kinds[random() % std::size(Kinds)];
            // Tables are recognised by comparing the function pointer and get the extension .DBF.
            // The index keeps the names distinct within a round.
            const std::string name = "IN" + std::to_string(k) + (kind.bytes == dbaseTable ? ".DBF" : ".DAT");
            kinds += std::string(kind.what) + ", ";
            inputs.push_back(name);
            // The missing input is already in the list of names, so it is converted like the
            // others and has to fail on both sides.
            if (!kind.bytes)
                continue;
            // Made once and written twice; a second call would move the generator on and give
            // different bytes.
            const std::string bytes = kind.bytes(random);
            together.write(name, bytes);
            alone.write(name, bytes);
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << ": " << options.front() << " on "
                                        << kinds);
        // The model: one input after the other, each in a run of its own.
        std::string said;
        // The common run must end with the highest status any single input gave: one refused input
        // among good ones makes it 1.
        int worst = 0;
        for (const std::string& input : inputs) {
            std::vector<std::string> arguments{"-q"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.push_back(input);
            const CliResult one = RunCli(alone.path(), arguments);
            // The directory is handed over because messages can contain its path, which differs
            // between the two sides.
            said += SaidIn(one, alone.path());
            worst = std::max(worst, one.status);
        }
        // Two to four at once for two to six inputs, so there are rounds with more inputs than
        // threads and rounds with fewer.
        std::vector<std::string> arguments{"-q", "-j", std::to_string(2 + random() % 3)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const CliResult all = RunCli(together.path(), arguments);
        EXPECT_EQ(all.status, worst);
        EXPECT_EQ(SaidIn(all, together.path()), said) << "each input's lines together, in the order of the inputs";
        EXPECT_EQ(FilesIn(together.path()), FilesIn(alone.path()));
    }
}

// Each conversion enters its own input's directory; the others are not moved by it.
TEST(CliJobs, InputsInDirectoriesOfTheirOwnGetTheirOutputsBesideThem)
{
    TempDir dir;
    std::vector<std::string> arguments{"-q", "-j", "4", "--number"};
    // The inputs grow from 20,000 lines to 120,000, so the conversions overlap while ending at
    // different times.
    for (int k = 0; k < 6; ++k) {
        const std::string sub = "d" + std::to_string(k);
        fs::create_directory(dir.file(sub));
        std::string bytes;
        for (int r = 0; r < (k + 1) * 20'000; ++r)
            bytes += "kk\r\n";
        // The last line differs from all the others, so its number proves that the whole of this
        // input went into this output.
        dir.write(sub + "/K.DAT", bytes + "ab\r\n");
        arguments.push_back(sub + "/K.DAT");
    }
    const CliResult result = RunCli(dir.path(), arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    for (int k = 0; k < 6; ++k) {
        const std::string sub = "d" + std::to_string(k);
        const auto files = FilesIn(dir.file(sub));
        // The input and its Kc.dat, nothing else: an output landing in another input's directory
        // would change the count in both, or overwrite one of the same name.
        ASSERT_EQ(files.size(), 2u) << sub;
        const std::string& out = files.at("Kc.dat");
        const std::string last = std::to_string((k + 1) * 20'000 + 1);
        // The last 11 bytes are "ab", seven digits and CR LF. For k = 0 the last record is number
        // 20001, so the line reads ab0020001; for k = 5 it is ab0120001.
        EXPECT_EQ(out.substr(out.size() - 11), "ab" + std::string(7 - last.size(), '0') + last + "\r\n") << sub;
    }
}

} // namespace
