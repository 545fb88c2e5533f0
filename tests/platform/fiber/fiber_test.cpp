#include "internal/platform/fiber/fiber.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform::fiber {
namespace {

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

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fds[2];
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

Hooks With(const std::shared_ptr<TestWaker>& waker, Ends& ends,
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

// The heart of it: a fiber waiting for a descriptor lets its only thread run another fiber,
// which makes the descriptor ready; the first then carries on where it waited.
TEST(Fiber, AWaitLetsTheThreadRunOthersAndCarriesOnOnceReady) {
  TestLoop loop(1);
  auto waker = std::make_shared<TestWaker>(loop, 8);
  Pipe pipe;
  Ends ends;
  std::atomic<int> stretches{0};
  std::string order;
  std::string got;
  loop.Post([&] {
    Start(
        [&] {
          order += "wait,";
          EXPECT_TRUE(OnFiber());
          EXPECT_EQ(Wait(pipe.fds[0], kReadable, std::nullopt), unsigned{kReadable});
          char byte = 0;
          EXPECT_EQ(::read(pipe.fds[0], &byte, 1), 1);
          got.push_back(byte);
          order += "woken";
        },
        With(waker, ends, &stretches));
    order += "back,";
    Start(
        [&] {
          order += "write,";
          EXPECT_EQ(::write(pipe.fds[1], "x", 1), 1);
        },
        With(waker, ends, &stretches));
  });
  auto failures = ends.WaitFor(2);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(order, "wait,back,write,woken");
  EXPECT_EQ(got, "x");
  EXPECT_EQ(stretches.load(), 3);  // the waiting fiber ran twice, the other once
  EXPECT_EQ(waker->parked_.load(), 0u);
}

TEST(Fiber, ManyFibersWaitAtOnceOnSeveralThreadsAndAllEnd) {
  TestLoop loop(3);
  auto waker = std::make_shared<TestWaker>(loop, 64);
  constexpr int kFibers = 32;
  std::vector<Pipe> pipes(kFibers);
  Ends ends;
  std::atomic<int> read{0};
  for (int i = 0; i < kFibers; ++i) {
    loop.Post([&, i] {
      Start(
          [&, i] {
            for (int round = 0; round < 3; ++round) {
              Wait(pipes[i].fds[0], kReadable, std::nullopt);
              char byte;
              if (::read(pipes[i].fds[0], &byte, 1) == 1) ++read;
            }
          },
          With(waker, ends));
    });
  }
  for (int round = 0; round < 3; ++round) {
    for (auto& p : pipes) EXPECT_EQ(::write(p.fds[1], "y", 1), 1);
  }
  EXPECT_EQ(ends.WaitFor(kFibers).size(), std::size_t{kFibers});
  EXPECT_EQ(read.load(), 3 * kFibers);
}

TEST(Fiber, WhatTheBodyThrowsReachesItsEnd) {
  TestLoop loop(1);
  auto waker = std::make_shared<TestWaker>(loop, 8);
  Ends ends;
  loop.Post([&] { Start([] { throw std::runtime_error("broken"); }, With(waker, ends)); });
  auto failures = ends.WaitFor(1);
  ASSERT_EQ(failures.size(), 1u);
  ASSERT_TRUE(failures[0]);
  EXPECT_THROW(std::rethrow_exception(failures[0]), std::runtime_error);
}

// Beyond the loop's bound a wait holds its thread, as a plain blocking call does, and still
// tells what the descriptor became ready for; a timed-out wait tells nothing.
TEST(Fiber, AWaitBlocksOffAFiberOrPastTheBoundAndTimesOut) {
  Pipe pipe;
  EXPECT_FALSE(OnFiber());
  EXPECT_EQ(Wait(pipe.fds[0], kReadable, 20ms), 0u);
  EXPECT_EQ(Wait(pipe.fds[1], kWritable, std::nullopt), unsigned{kWritable});

  TestLoop loop(1);
  auto waker = std::make_shared<TestWaker>(loop, 0);
  Ends ends;
  unsigned ready = 0;
  std::thread writer([&] {
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(::write(pipe.fds[1], "z", 1), 1);
  });
  loop.Post([&] {
    Start([&] { ready = Wait(pipe.fds[0], kReadable, std::nullopt); }, With(waker, ends));
  });
  EXPECT_EQ(ends.WaitFor(1).size(), 1u);
  writer.join();
  EXPECT_EQ(ready, unsigned{kReadable});
}

TEST(Fiber, APauseLetsTheThreadGoAndAStartOnAFiberIsAPlainCall) {
  TestLoop loop(1);
  auto waker = std::make_shared<TestWaker>(loop, 0);  // pauses are not bounded
  Ends ends;
  std::string order;
  loop.Post([&] {
    Start(
        [&] {
          Pause(5ms);
          order += "paused,";
          Start([&] { order += "inner,"; }, With(waker, ends));
          order += "after";
        },
        With(waker, ends));
    order += "back,";
  });
  EXPECT_EQ(ends.WaitFor(2).size(), 2u);
  EXPECT_EQ(order, "back,paused,inner,after");
}

// A fiber's stack holds what a deep handler needs.
TEST(Fiber, AFiberHasRoomForDeepCalls) {
  TestLoop loop(1);
  auto waker = std::make_shared<TestWaker>(loop, 1);
  Ends ends;
  std::function<int(int)> down = [&](int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? frame[0] : down(depth - 1) + 1;
  };
  int reached = 0;
  loop.Post([&] { Start([&] { reached = down(200); }, With(waker, ends)); });
  EXPECT_EQ(ends.WaitFor(1).size(), 1u);
  EXPECT_EQ(reached, 200);
}

}  // namespace
}  // namespace platform::fiber
