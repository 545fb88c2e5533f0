#pragma once

// A stand-in for a server's event loop, for tests that run code on fibers: work posted to it
// runs on its threads, and fibers that wait are woken through it.

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "internal/platform/fiber/fiber.hpp"

namespace platform::fiber::stand_in {

using namespace std::chrono_literals;

// A small event loop: what is posted runs on its threads, one item at a time per thread.
class TestLoop {
 public:
  explicit TestLoop(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~TestLoop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void Post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Wakes fibers through a TestLoop; a watcher thread per wait stands in for the loop's poll.
class TestWaker final : public Waker {
 public:
  TestWaker(TestLoop& loop, unsigned most) : loop_(loop), most_(most) {}
  ~TestWaker() override {
    for (auto& t : watchers_) t.join();
  }

  bool MayPark() override {
    if (parked_ >= most_) return false;
    ++parked_;
    return true;
  }
  void Release() override { --parked_; }

  void WhenReady(int fd, unsigned events, std::optional<std::chrono::milliseconds> timeout,
                 std::function<void(unsigned)> wake) override {
    std::lock_guard lock(mutex_);
    watchers_.emplace_back([this, fd, events, timeout, wake = std::move(wake)] {
      pollfd p{.fd = fd,
               .events = static_cast<short>(events & kReadable ? POLLIN : POLLOUT),
               .revents = 0};
      const int n = ::poll(&p, 1, timeout ? static_cast<int>(timeout->count()) : 10'000);
      loop_.Post([wake, ready = n > 0 ? events : 0u] { wake(ready); });
    });
  }

  void After(std::chrono::microseconds pause, std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    watchers_.emplace_back([this, pause, wake = std::move(wake)] {
      std::this_thread::sleep_for(pause);
      loop_.Post(wake);
    });
  }

  std::atomic<unsigned> parked_{0};

 private:
  TestLoop& loop_;
  const unsigned most_;
  std::mutex mutex_;
  std::vector<std::thread> watchers_;
};

// Ends when `count` fibers have ended, or after a bounded wait.
class Ends {
 public:
  std::function<void(std::exception_ptr)> Hook() {
    return [this](std::exception_ptr failure) {
      std::lock_guard lock(mutex_);
      failures_.push_back(failure);
      ended_.notify_all();
    };
  }
  std::vector<std::exception_ptr> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, 10s, [&] { return failures_.size() >= count; });
    return failures_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<std::exception_ptr> failures_;
};

inline Hooks With(const std::shared_ptr<TestWaker>& waker, Ends& ends,
                  std::atomic<int>* stretches = nullptr) {
  return Hooks{
      .waker = waker,
      .around =
          [stretches](const std::function<void()>& stretch) {
            if (stretches) ++*stretches;
            stretch();
          },
      .ended = ends.Hook(),
  };
}

}  // namespace platform::fiber::stand_in
