// A stream read ahead on a thread of its own, over random inputs written into
// a pipe in random pieces: what is taken, in whatever pieces, joined is what
// was written; the end is the end; a stop and the owner's end end the waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/bytefile.h"
#include "platform/errors.h"
#include "platform/readahead.h"
#include "platform/stopping.h"

namespace {

using platform::ByteFile;
using platform::ReadAhead;

constexpr unsigned Seed = 20261225;

class Pipe {
public:
    Pipe()
    {
        if (::pipe2(m_ends, O_CLOEXEC) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~Pipe()
    {
        closeWriter();
        if (m_ends[0] >= 0)
            ::close(m_ends[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    [[nodiscard]] int reader() const { return m_ends[0]; }
    [[nodiscard]] int writer() const { return m_ends[1]; }
    void closeWriter()
    {
        if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        m_ends[1] = -1;
    }

private:
    int m_ends[2] = {-1, -1};
};

std::string randomBytes(std::mt19937& rng, std::size_t most)
{
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, most)(rng), '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(rng());
    return bytes;
}

// Writes bytes into the pipe in random pieces, now and then after a pause,
// then closes it: the end of the stream.
std::thread writeInPieces(Pipe& pipe, const std::string& bytes, unsigned seed)
{
    return std::thread([&pipe, &bytes, seed] {
        std::mt19937 rng(seed);
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t piece = std::min(bytes.size() - at, std::uniform_int_distribution<std::size_t>(1, 3000)(rng));
            if (::write(pipe.writer(), bytes.data() + at, piece) != static_cast<ssize_t>(piece))
                break;
            at += piece;
            if (rng() % 8 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        pipe.closeWriter();
    });
}

TEST(ReadAhead, TakenInAnyPiecesJoinsToWhatWasWritten)
{
    std::mt19937 rng(Seed);
    for (int round = 0; round < 60; ++round) {
        const std::string bytes = randomBytes(rng, 40'000);
        Pipe pipe;
        ASSERT_GE(pipe.reader(), 0);
        // Small rings go round many times; a piece may be larger than the ring.
        const auto capacity = std::uniform_int_distribution<std::size_t>(1, 5000)(rng);
        ReadAhead ahead(pipe.reader(), "pipe", capacity);
        std::thread writer = writeInPieces(pipe, bytes, rng());
        std::string taken;
        std::vector<unsigned char> piece(8000);
        for (;;) {
            const auto want = std::uniform_int_distribution<std::size_t>(1, piece.size())(rng);
            const std::size_t got = ahead.take(piece.data(), want);
            ASSERT_LE(got, want);
            if (got == 0)
                break;
            taken.append(reinterpret_cast<const char*>(piece.data()), got);
        }
        writer.join();
        EXPECT_EQ(taken, bytes) << "round " << round << ", ring of " << capacity;
        EXPECT_EQ(ahead.take(piece.data(), piece.size()), 0u) << "the end stays the end";
    }
}

// The file of a stream on top: random reads and peeks see the bytes in order.
TEST(ReadAhead, AStreamByteFileReadsWhatWasWritten)
{
    std::mt19937 rng(Seed + 1);
    for (int round = 0; round < 20; ++round) {
        const std::string bytes = randomBytes(rng, 3'000'000);
        Pipe pipe;
        ByteFile file;
        file.openStream(pipe.reader(), "pipe");
        std::thread writer = writeInPieces(pipe, bytes, rng());
        std::string read;
        while (!file.streamEnded()) {
            const auto want = std::uniform_int_distribution<std::size_t>(1, 200'000)(rng);
            if (rng() % 4 == 0) {
                const auto peeked = file.peek(want);
                ASSERT_FALSE(peeked.empty());
                ASSERT_EQ(std::string(peeked.begin(), peeked.end()), bytes.substr(read.size(), peeked.size()));
            }
            std::string piece(want, '\0');
            piece.resize(file.read(piece.data(), want));
            read += piece;
        }
        writer.join();
        EXPECT_EQ(read, bytes) << "round " << round;
        EXPECT_EQ(file.size(), static_cast<std::int64_t>(bytes.size()));
    }
}

TEST(ReadAhead, EndsWhileTheWriterSendsNothing)
{
    Pipe pipe;
    const char some[] = "abc";
    ASSERT_EQ(::write(pipe.writer(), some, 3), 3);
    {
        ReadAhead ahead(pipe.reader(), "pipe");
        unsigned char piece[16];
        EXPECT_EQ(ahead.take(piece, sizeof piece), 3u);
    }  // the writer is still there: only the owner's word ends the thread's wait
    SUCCEED();
}

TEST(ReadAhead, AStopEndsTheWaitForBytes)
{
    // The stop's signal goes to threads in a waiting call only; none should get it here.
    const auto previous = std::signal(SIGUSR1, SIG_IGN);
    Pipe pipe;
    ReadAhead ahead(pipe.reader(), "Standardeingabe");
    platform::noteStop(SIGUSR1);
    unsigned char piece[16];
    try {
        (void)ahead.take(piece, sizeof piece);
        ADD_FAILURE() << "a stop did not end the wait";
    } catch (const platform::IoError& error) {
        EXPECT_EQ(error.errnoValue(), EINTR);
        EXPECT_EQ(error.fileName(), "Standardeingabe");
    }
    platform::clearStop();
    std::signal(SIGUSR1, previous);
}

} // namespace
