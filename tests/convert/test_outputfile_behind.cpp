// An output file written through its buffers on random runs of writes and
// records built in place, many buffers long, against the plain string of
// what was given: the committed file holds exactly those bytes, an older
// file of the name stays until the commit, and a discarded file leaves
// nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "convert/outputfile.h"
#include "support/tempdir.h"

namespace {

TEST(OutputFileWrittenBehind, HoldsExactlyWhatWasGivenOrNothing)
{
    TempDir dir;
    std::mt19937 rng(20261225);
    const std::string name = dir.file("OUT.dat");
    for (int trial = 0; trial < 24; ++trial) {
        dir.write("OUT.dat", "old");
        std::string given;
        OutputFile output;
        output.create(name);
        const int steps = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int step = 0; step < steps; ++step) {
            // Mostly pieces below a buffer, now and then one larger than it.
            const std::size_t length = std::uniform_int_distribution<int>(0, 9)(rng) == 0
                                           ? std::uniform_int_distribution<std::size_t>(1 << 20, 3 << 20)(rng)
                                           : std::uniform_int_distribution<std::size_t>(0, 300000)(rng);
            std::string piece(length, '\0');
            const auto fill = static_cast<char>('a' + step % 26);
            for (std::size_t k = 0; k < length; k += 4099)
                piece[k] = fill;
            if (step % 2 == 0) {
                output.write(piece.data(), piece.size());
            } else {
                // Room for more than is kept: only what append() counts belongs to the file.
                unsigned char* room = output.reserve(length + 100);
                std::copy(piece.begin(), piece.end(), room);
                output.append(length);
            }
            given += piece;
        }
        SCOPED_TRACE(std::to_string(steps) + " steps, " + std::to_string(given.size()) + " bytes");
        EXPECT_EQ(dir.read("OUT.dat"), "old");
        const bool keep = trial % 4 != 3;
        if (keep)
            output.commit();
        else
            output.discard();
        const std::string written = dir.read("OUT.dat");
        EXPECT_EQ(written.size(), keep ? given.size() : 3u);
        EXPECT_TRUE(written == (keep ? given : std::string("old")));
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 1u);
    }
}

} // namespace
