#pragma once
// A stop asked for by a signal (Ctrl-C, SIGTERM) ends the system calls that
// wait for someone else: a write to a pipe whose reader has stalled, the open
// of a named pipe that has no reader. The kernel hands a process's signal to
// one of its threads, seldom the one that waits; so the threads in such a
// call are noted, and a stop sends its signal on to each of them, which ends
// the call with EINTR (the signal's handler is installed without SA_RESTART).

namespace platform {

// Notes the stop and, the first time, passes its signal on to every thread
// in a waiting call. Safe in a signal handler; only the handler of that
// signal calls it.
void noteStop(int signal) noexcept;
// The signal of the stop, 0 when none was asked for.
[[nodiscard]] int stopSignal() noexcept;
[[nodiscard]] inline bool stopRequested() noexcept { return stopSignal() != 0; }
// A process that runs many conversions starts each one unstopped.
void clearStop() noexcept;
// Passes the stop's signal on again (nothing without a stop). A thread that
// was about to begin its call when the first one came is in it by now.
void wakeWaitingCalls() noexcept;

// While one lives, its thread is in a call that a stop has to end.
class WaitingCall {
public:
    WaitingCall() noexcept;
    ~WaitingCall();
    WaitingCall(const WaitingCall&) = delete;
    WaitingCall& operator=(const WaitingCall&) = delete;

private:
    int m_slot = -1;  // -1: more threads wait than are noted
};

} // namespace platform
