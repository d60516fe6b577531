#pragma once
// Reading a stream (a pipe, a terminal) ahead of its reader, on a thread of
// its own: the system's copy of the bytes out of the pipe, and the freeing of
// its pages, overlap with the work on the bytes read before. The thread reads
// into a ring of capacity bytes and hands over whatever has come, so that a
// slow writer's first line is not held back.
//
//   ReadAhead ahead(fd, "Standardeingabe");
//   while (const std::size_t n = ahead.take(buffer, size)) ...  // 0: the end

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class ReadAhead {
public:
    // fd stays the caller's and open while this lives; name names the stream
    // in errors. Throws IoError when no thread can be started.
    ReadAhead(int fd, std::string name, std::size_t capacity = std::size_t{4} << 20);
    ~ReadAhead();  // ends the thread, also while it waits for a writer that sends nothing
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Copies up to count bytes into out, waiting for at least one; returns 0
    // at the stream's end. A read failure throws IoError, and so does a stop
    // (EINTR) while it waits.
    std::size_t take(unsigned char* out, std::size_t count);

private:
    void readAll();
    // Waits for data and reads it into the free part of the ring after the
    // bytes held; false when the thread is to end.
    bool readOnce();

    int m_fd;
    std::string m_name;
    std::unique_ptr<unsigned char[]> m_ring;
    std::size_t m_capacity;
    int m_wake = -1;  // an eventfd: the owner's word to the thread to end its wait

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_head = 0;   // the first byte held
    std::size_t m_count = 0;  // bytes held
    bool m_ended = false;     // the stream's end is read
    int m_error = 0;          // the read's failure
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace platform
