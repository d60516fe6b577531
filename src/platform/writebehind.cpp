#include "platform/writebehind.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/errors.h"
#include "platform/stopping.h"

namespace platform {

void WriteBehind::start(Write write)
{
    cancel();
    m_write = std::move(write);
    m_failure = nullptr;
    m_closing = false;
    m_drop = false;
    m_ended = false;
}

void WriteBehind::startThread()
{
    try {
        m_thread = std::thread([this] { writeAll(); });
    } catch (const std::system_error& error) {
        // Nothing is written: the output fails as any write does, with the cause.
        throw IoError({}, "Kein Thread zum Schreiben zu starten (" + errnoText(error.code().value()) + ")");
    }
}

template <class Done>
void WriteBehind::waitUntil(std::unique_lock<std::mutex>& lock, Done done)
{
    // The writer may have been about to begin a write to a stalled reader
    // when a stop came: it is told again until it has seen it.
    constexpr auto Again = std::chrono::milliseconds(50);
    while (!m_changed.wait_for(lock, Again, done))
        if (stopRequested())
            wakeWaitingCalls();
}

void WriteBehind::endThread()
{
    {
        std::unique_lock lock(m_mutex);
        waitUntil(lock, [&] { return m_ended; });
    }
    m_thread.join();
}

void WriteBehind::writeAll()
{
    for (;;) {
        Pending* next = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_closing || !m_pending.empty(); });
            if (m_drop || m_failure || m_pending.empty()) {
                dropPending();
                if (m_closing) {
                    m_ended = true;
                    m_changed.notify_all();
                    return;
                }
                continue;
            }
            // The caller only adds at the back, which leaves the front in place.
            next = &m_pending.front();
        }
        std::exception_ptr failure;
        try {
            m_write({next->buffer.bytes.get(), next->count});
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            if (failure && !m_failure)
                m_failure = failure;
            m_spare.push_back(std::move(next->buffer));
            m_pending.pop_front();
        }
        m_changed.notify_all();
    }
}

void WriteBehind::dropPending()
{
    for (Pending& pending : m_pending)
        m_spare.push_back(std::move(pending.buffer));
    m_pending.clear();
    m_changed.notify_all();
}

WriteBehind::Buffer WriteBehind::exchange(Buffer full, std::size_t count, std::size_t capacity)
{
    std::unique_lock lock(m_mutex);
    if (count > 0) {
        if (!m_write)
            throw std::logic_error("write-behind buffer handed over before start");
        // The thread comes with the first buffer: a file smaller than one
        // buffer is written by its owner alone.
        if (!running())
            startThread();
        waitUntil(lock, [&] { return m_pending.size() < m_depth || m_failure; });
        if (m_failure) {
            m_spare.push_back(std::move(full));
            std::rethrow_exception(m_failure);
        }
        m_pending.push_back({std::move(full), count});
        m_changed.notify_all();
    } else if (full.bytes) {
        m_spare.push_back(std::move(full));
    }
    Buffer empty;
    while (!m_spare.empty() && !empty.bytes) {
        // A spare too small for what is asked goes; memory stays bounded.
        if (m_spare.back().capacity >= capacity)
            empty = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    if (!empty.bytes)
        empty = {std::make_unique_for_overwrite<unsigned char[]>(capacity), capacity};
    return empty;
}

void WriteBehind::drain()
{
    if (!running()) {
        m_write = nullptr;
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    endThread();
    m_write = nullptr;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void WriteBehind::cancel() noexcept
{
    if (!running()) {
        m_write = nullptr;
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        m_drop = true;
    }
    m_changed.notify_all();
    endThread();
    m_write = nullptr;
    m_failure = nullptr;
}

} // namespace platform
