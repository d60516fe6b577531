#pragma once
// Writing behind the caller: full buffers go to a thread of its own, which
// writes them in the order given while the caller fills the next one, so that
// the work that makes the bytes and the system's copy of them into the file
// overlap. At most `depth` buffers are on their way; with the one being
// filled that bounds the memory.
//
//   WriteBehind behind;
//   behind.start([&](std::span<const unsigned char> bytes) { file.write(bytes.data(), bytes.size()); });
//   WriteBehind::Buffer buffer = behind.exchange({}, 0, 1 << 20);
//   ... fill buffer.bytes, count bytes ...
//   buffer = behind.exchange(std::move(buffer), count, 1 << 20);
//   ...
//   behind.drain();  // everything handed over written, or the first failure thrown
//   file.write(buffer.bytes.get(), count);  // the last piece, on the caller's thread

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class WriteBehind {
public:
    struct Buffer {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t capacity = 0;

        Buffer() = default;
        Buffer(std::unique_ptr<unsigned char[]> b, std::size_t c) : bytes(std::move(b)), capacity(c) {}
        // A buffer moved from has no room left, so that nothing is built in it.
        Buffer(Buffer&& other) noexcept
            : bytes(std::move(other.bytes)), capacity(std::exchange(other.capacity, 0))
        {
        }
        Buffer& operator=(Buffer&& other) noexcept
        {
            bytes = std::move(other.bytes);
            capacity = std::exchange(other.capacity, 0);
            return *this;
        }
    };
    using Write = std::function<void(std::span<const unsigned char> bytes)>;

    explicit WriteBehind(std::size_t depth = 2) : m_depth(depth > 0 ? depth : 1) {}
    ~WriteBehind() { cancel(); }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // From here on write is called for each buffer handed over, in order, on
    // a thread that starts with the first of them. What write throws ends
    // the writing: the buffers after it are dropped, and the next exchange()
    // or drain() throws it.
    void start(Write write);
    // Hands the first count bytes of full over (none when count is 0) and
    // returns an empty buffer of at least capacity bytes: one written
    // already, or a new one. Waits while depth buffers are on their way.
    // Throws IoError when the thread cannot be started: nothing is written.
    [[nodiscard]] Buffer exchange(Buffer full, std::size_t count, std::size_t capacity);
    // Waits until everything handed over is written and ends the thread;
    // throws the first failure. Nothing more is written after it.
    void drain();
    // Drops what is not written yet, waits for the write under way and ends
    // the thread. Throws nothing.
    void cancel() noexcept;
    [[nodiscard]] bool running() const { return m_thread.joinable(); }

private:
    struct Pending {
        Buffer buffer;
        std::size_t count = 0;
    };

    void writeAll();
    // Throws IoError (no file named) when the system has no thread to give.
    void startThread();
    // Waits with the lock held until done() holds.
    template <class Done>
    void waitUntil(std::unique_lock<std::mutex>& lock, Done done);
    // Waits for the thread's end (closing is set) and joins it.
    void endThread();
    // With the lock held: the buffers handed over go back unwritten.
    void dropPending();

    std::size_t m_depth;
    Write m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Pending> m_pending;  // handed over, not yet written (the front is being written)
    std::vector<Buffer> m_spare;    // written, to be filled again
    bool m_closing = false;  // the thread ends when nothing is left
    bool m_drop = false;     // ... and writes nothing more
    bool m_ended = false;    // the thread has left its loop
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace platform
