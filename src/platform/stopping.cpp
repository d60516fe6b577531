#include "platform/stopping.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> stop{0};

// Lock-free, so that a signal handler may read them: thread ids, 0 a free place.
constexpr int WaitingPlaces = 1024;
std::array<std::atomic<pid_t>, WaitingPlaces> waiting{};
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void noteStop(int signal) noexcept
{
    // Passed on by the first only: the threads it reaches run this handler
    // too, and would pass it back and forth. Those that wait for a writer
    // pass it on again themselves.
    if (stop.exchange(signal) == 0)
        wakeWaitingCalls();
}

int stopSignal() noexcept
{
    return stop.load();
}

void clearStop() noexcept
{
    stop.store(0);
}

void wakeWaitingCalls() noexcept
{
    const int signal = stop.load();
    if (signal == 0)
        return;
    const int savedErrno = errno;
    const pid_t process = ::getpid();
    const pid_t self = ::gettid();
    // By thread id, not pthread_t: a thread that has ended meanwhile is no
    // memory to touch, only an id the kernel refuses (or one of our own
    // threads that gets a harmless EINTR).
    for (const std::atomic<pid_t>& place : waiting)
        if (const pid_t thread = place.load(); thread != 0 && thread != self)
            ::tgkill(process, thread, signal);
    errno = savedErrno;
}

WaitingCall::WaitingCall() noexcept
{
    const pid_t self = ::gettid();
    for (int slot = 0; slot < WaitingPlaces; ++slot) {
        pid_t free = 0;
        if (waiting[slot].compare_exchange_strong(free, self)) {
            m_slot = slot;
            return;
        }
    }
}

WaitingCall::~WaitingCall()
{
    if (m_slot >= 0)
        waiting[m_slot].store(0);
}

} // namespace platform
