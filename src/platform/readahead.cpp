#include "platform/readahead.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/stopping.h"

namespace platform {

ReadAhead::ReadAhead(int fd, std::string name, std::size_t capacity)
    : m_fd(fd),
      m_name(std::move(name)),
      m_ring(std::make_unique_for_overwrite<unsigned char[]>(capacity)),
      m_capacity(capacity),
      m_wake(::eventfd(0, EFD_CLOEXEC))
{
    if (m_wake < 0)
        throw IoError(m_name, errno);
    try {
        m_thread = std::thread([this] { readAll(); });
    } catch (const std::system_error& error) {
        ::close(m_wake);
        throw IoError(m_name, "Kein Thread zum Lesen zu starten (" + errnoText(error.code().value()) + ")");
    }
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    const std::uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    m_thread.join();
    ::close(m_wake);
}

void ReadAhead::readAll()
{
    while (readOnce()) {
    }
}

bool ReadAhead::readOnce()
{
    std::size_t tail = 0;
    std::size_t room = 0;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closing || m_count < m_capacity; });
        if (m_closing)
            return false;
        // Only the thread writes past the bytes held; the owner only takes from their front.
        tail = (m_head + m_count) % m_capacity;
        room = std::min(m_capacity - m_count, m_capacity - tail);
    }
    // Waited for here rather than in read(): the owner can end the wait.
    pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0)
        return errno == EINTR;
    if (waits[1].revents != 0)
        return false;
    const ssize_t n = ::read(m_fd, m_ring.get() + tail, room);
    const int error = errno;
    if (n < 0 && (error == EINTR || error == EAGAIN))
        return true;
    {
        const std::lock_guard lock(m_mutex);
        if (n > 0)
            m_count += static_cast<std::size_t>(n);
        else if (n == 0)
            m_ended = true;
        else
            m_error = error;
    }
    m_changed.notify_all();
    return n > 0;
}

std::size_t ReadAhead::take(unsigned char* out, std::size_t count)
{
    std::unique_lock lock(m_mutex);
    // A stop is looked for now and then: the signal may have gone to another thread.
    constexpr auto Again = std::chrono::milliseconds(20);
    while (!m_changed.wait_for(lock, Again, [&] { return m_count > 0 || m_ended || m_error != 0; }))
        if (stopRequested())
            throw IoError(m_name, EINTR);
    if (m_count == 0 && m_error != 0)
        throw IoError(m_name, m_error);
    // The bytes held stay where they are until they are given back: copied
    // without the lock, while the thread reads on.
    const std::size_t head = m_head;
    const std::size_t done = std::min(count, m_count);
    lock.unlock();
    const std::size_t first = std::min(done, m_capacity - head);
    std::memcpy(out, m_ring.get() + head, first);
    std::memcpy(out + first, m_ring.get(), done - first);
    lock.lock();
    m_head = (head + done) % m_capacity;
    m_count -= done;
    lock.unlock();
    m_changed.notify_all();
    return done;
}

} // namespace platform
