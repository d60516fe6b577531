/*
 * Splits a job into numbered parts that the calling thread and the helpers take one at a time from
 * a shared counter. run() publishes the job under the mutex, wakes the helpers and takes parts
 * itself, then sleeps until no part is unfinished. Between jobs the helpers wait. A second run()
 * must not start before the first returns, as both would use the same counters.
 */
#include "platform/workteam.h"

#include <utility>

namespace platform {

WorkTeam::WorkTeam(std::size_t helpers)
{
    try {
        for (std::size_t k = 0; k < helpers; ++k)
            m_helpers.emplace_back([this] { help(); });
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a thread that is
        // still joinable would terminate the program.
        stopHelpers();
        throw;
    }
}

WorkTeam::~WorkTeam()
{
    stopHelpers();
}

void WorkTeam::stopHelpers() noexcept
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers)
        if (helper.joinable())
            helper.join();
}

void WorkTeam::run(std::size_t parts, const std::function<void(std::size_t part)>& work)
{
    if (parts == 0)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_work = &work;
        m_parts = parts;
        m_next = 0;
        m_unfinished = parts;
        m_failure = nullptr;
    }
    m_wake.notify_all();
    doParts();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_unfinished == 0; });
    // work belongs to the caller, so the pointer must not outlive this call.
    m_work = nullptr;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void WorkTeam::help()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || (m_work && m_next < m_parts); });
            if (m_quit)
                return;
        }
        doParts();
    }
}

void WorkTeam::doParts()
{
    for (;;) {
        std::size_t part = 0;
        const std::function<void(std::size_t)>* work = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_work || m_next >= m_parts)
                return;
            part = m_next++;
            work = m_work;
        }
        std::exception_ptr failure;
        try {
            (*work)(part);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(m_mutex);
        if (failure && !m_failure)
            m_failure = failure;
        // Counted only after the part has ended, failed or not; going by m_next would let run()
        // return while parts still run.
        if (--m_unfinished == 0)
            m_done.notify_all();
    }
}

} // namespace platform
