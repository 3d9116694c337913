// The few thread tools the simulated machine needs (a lock, a condition with a time limit, a
// thread that runs a function), the same on every build: the host's are the standard
// library's; the Win32 build's (win32/sim_threads.cpp) are kernel32's, since the Win32
// compiler's thread model has no std::thread. So the machine a capture replays on runs inside
// the component too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>  // std::lock_guard and std::unique_lock take a Mutex
#if !defined(_WIN32)
#include <thread>
#endif

namespace fnd::sim {

// Names the calling thread; two threads never have the same one while both run.
#if defined(_WIN32)
using ThreadId = std::uint32_t;
#else
using ThreadId = std::thread::id;
#endif
ThreadId CurrentThreadId();

// A lock, taken by std::lock_guard and std::unique_lock.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();

    struct Impl;

private:
    friend class Condition;
    std::unique_ptr<Impl> impl_;
};

constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// What waiters on a Mutex wait for: each waits until its own test answers true.
class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    // Wakes every waiter, which tests again.
    void NotifyAll();
    // With `lock` held: until `done()` answers true (true), or `ms` milliseconds passed first
    // (false; kWaitForever: no limit). `done` is called with the lock held.
    bool Wait(std::unique_lock<Mutex>& lock, std::uint32_t ms, const std::function<bool()>& done);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A thread running one function; joined by Join() or when it goes.
class Thread {
public:
    Thread();
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Started and not joined yet (a thread that could not be started never is).
    bool Joinable() const;
    // Waits until the function has returned.
    void Join();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace fnd::sim
