// The simulated machine's thread tools on the host: the standard library's.
#include "sim/sim_threads.h"

#include <chrono>
#include <condition_variable>

namespace fnd::sim {

ThreadId CurrentThreadId() { return std::this_thread::get_id(); }

struct Mutex::Impl {
    std::mutex mutex;
};
Mutex::Mutex() : impl_(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { impl_->mutex.lock(); }
void Mutex::unlock() { impl_->mutex.unlock(); }

struct Condition::Impl {
    std::condition_variable_any condition;
};
Condition::Condition() : impl_(std::make_unique<Impl>()) {}
Condition::~Condition() = default;
void Condition::NotifyAll() { impl_->condition.notify_all(); }
bool Condition::Wait(std::unique_lock<Mutex>& lock, std::uint32_t ms, const std::function<bool()>& done) {
    if (ms == kWaitForever) {
        impl_->condition.wait(lock, done);
        return true;
    }
    return impl_->condition.wait_for(lock, std::chrono::milliseconds(ms), done);
}

struct Thread::Impl {
    std::thread thread;
};
Thread::Thread() = default;
Thread::Thread(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread(std::move(body));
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
bool Thread::Joinable() const { return impl_ && impl_->thread.joinable(); }
void Thread::Join() {
    if (Joinable()) impl_->thread.join();
}

}  // namespace fnd::sim
