// The simulated machine's thread tools in the Win32 build: kernel32's critical sections,
// events and threads (the Win32 compiler's thread model has no std::thread). A condition is a
// manual-reset event that NotifyAll sets; a waiter also tests again every few milliseconds,
// so a wake-up that another waiter's reset swallowed is late, never lost.
#include <windows.h>
#include <process.h>

#include "sim/sim_threads.h"

namespace fnd::sim {

ThreadId CurrentThreadId() { return GetCurrentThreadId(); }

struct Mutex::Impl {
    CRITICAL_SECTION section;
    Impl() { InitializeCriticalSection(&section); }
    ~Impl() { DeleteCriticalSection(&section); }
};
Mutex::Mutex() : impl_(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { EnterCriticalSection(&impl_->section); }
void Mutex::unlock() { LeaveCriticalSection(&impl_->section); }

struct Condition::Impl {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Impl() {
        if (event) CloseHandle(event);
    }
};
Condition::Condition() : impl_(std::make_unique<Impl>()) {}
Condition::~Condition() = default;
void Condition::NotifyAll() {
    if (impl_->event) SetEvent(impl_->event);
}
bool Condition::Wait(std::unique_lock<Mutex>& lock, std::uint32_t ms, const std::function<bool()>& done) {
    constexpr DWORD kSlice = 10;
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        DWORD slice = kSlice;
        if (ms != kWaitForever) {
            const DWORD spent = GetTickCount() - start;
            if (spent >= ms) return false;
            if (ms - spent < slice) slice = ms - spent;
        }
        // Reset with the lock held: a change made after the test above is made under the
        // lock, after this, and its NotifyAll sets the event again.
        if (impl_->event) ResetEvent(impl_->event);
        lock.unlock();
        if (impl_->event) {
            WaitForSingleObject(impl_->event, slice);
        } else {
            Sleep(slice);
        }
        lock.lock();
    }
}

struct Thread::Impl {
    HANDLE handle = nullptr;
    std::function<void()> body;
    static unsigned __stdcall Run(void* self) {
        static_cast<Impl*>(self)->body();
        return 0;
    }
};
Thread::Thread() = default;
Thread::Thread(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
    impl_->body = std::move(body);
    const std::uintptr_t h = _beginthreadex(nullptr, 0, &Impl::Run, impl_.get(), 0, nullptr);
    impl_->handle = reinterpret_cast<HANDLE>(h);  // null: not started, and not joinable
}
Thread::~Thread() { Join(); }
Thread::Thread(Thread&& other) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        Join();
        impl_ = std::move(other.impl_);
    }
    return *this;
}
bool Thread::Joinable() const { return impl_ && impl_->handle; }
void Thread::Join() {
    if (!Joinable()) return;
    WaitForSingleObject(impl_->handle, INFINITE);
    CloseHandle(impl_->handle);
    impl_->handle = nullptr;
}

}  // namespace fnd::sim
