// Reading whole runs of bytes: from random offsets of a file against its
// bytes, from a pipe that gives them a few at a time, and across a signal
// that interrupts the wait.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/filesys.h"
#include "support/tempdir.h"

namespace {

TEST(ReadFully, FromAnOffsetGivesTheFilesBytesAndFewerOnlyAtItsEnd)
{
    TempDir dir;
    std::mt19937 rng(20261225);
    std::string bytes(5000, '\0');
    for (char& b : bytes)
        b = static_cast<char>(rng());
    dir.write("data.bin", bytes);
    const int fd = ::open(dir.file("data.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int trial = 0; trial < 300; ++trial) {
        // Offsets run from 0 to 5010, so some trials begin at the end of the 5000 bytes or past
        // it, where nothing is left to read.
        const auto offset = std::uniform_int_distribution<std::size_t>(0, bytes.size() + 10)(rng);
        const auto count = std::uniform_int_distribution<std::size_t>(0, 3000)(rng);
        std::string out(count, '\0');
        const std::size_t n = platform::readFully(fd, out.data(), count, static_cast<std::int64_t>(offset), "data.bin");
        // substr cuts at the end by itself: offset 4990 with count 3000 expects 10 bytes. Past the
        // end it would throw, hence the empty string there.
        const std::string expected = offset < bytes.size() ? bytes.substr(offset, count) : "";
        ASSERT_EQ(out.substr(0, n), expected) << offset << " " << count;
    }
    std::string out(10, '\0');
    EXPECT_THROW((void)platform::readFully(-1, out.data(), out.size(), 0, "none"), platform::IoError);
    ::close(fd);
}

// An empty handler, since SIG_IGN would leave the wait undisturbed and the default action would
// end the process.
extern "C" void ignoreSignal(int) {}

TEST(ReadFully, APipeGivingAFewBytesAtATimeAndAnInterruptedWaitLoseNothing)
{
    struct sigaction action {};
    action.sa_handler = ignoreSignal;  // no SA_RESTART: the waiting read returns EINTR
    struct sigaction previous {};
    ::sigaction(SIGUSR1, &action, &previous);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Taken before the writer starts, so that the signal goes to the thread that reads and not to
    // the writer itself.
    const pthread_t reader = ::pthread_self();
    const std::string message = "records that come in small pieces";
    std::jthread writer([&] {
        // Gives the reader time to block on the still empty pipe before the signal comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::size_t at = 0; at < message.size(); at += 5) {
            const std::string piece = message.substr(at, 5);
            ASSERT_EQ(::write(ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(ends[1]);
    });
    // Ten bytes more than the message, so the read can't end by filling the buffer, only when the
    // writer closes its end.
    std::string out(message.size() + 10, '\0');
    const std::size_t n = platform::readFully(ends[0], out.data(), out.size(), platform::AtFilePosition, "pipe");
    // Joined before the old action is restored, so the signal can't arrive without the handler.
    writer.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(out.substr(0, n), message);
}

} // namespace
