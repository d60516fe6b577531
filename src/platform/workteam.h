#pragma once
// A few threads kept for the length of a job that share out its parts with
// the calling thread, one job at a time: for work cut into pieces too small
// to start a thread for each.
//
//   WorkTeam team(2);  // two helpers beside the caller
//   team.run(parts, [&](std::size_t part) { ... });  // returns when all parts are done

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkTeam {
public:
    explicit WorkTeam(std::size_t helpers);
    ~WorkTeam();  // ends and joins the helpers
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

    // The helpers and the calling thread.
    [[nodiscard]] std::size_t members() const { return m_helpers.size() + 1; }
    // Calls work(part) once for each part below parts, on the helpers and the
    // calling thread, and returns when all are done. What a part throws is
    // thrown here once every part has ended (the first failure only).
    void run(std::size_t parts, const std::function<void(std::size_t part)>& work);

private:
    void help();
    void stopHelpers() noexcept;
    // Takes parts of the job until none is left.
    void doParts();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t)>* m_work = nullptr;
    std::size_t m_parts = 0;
    std::size_t m_next = 0;
    std::size_t m_unfinished = 0;
    bool m_quit = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_helpers;
};

} // namespace platform
