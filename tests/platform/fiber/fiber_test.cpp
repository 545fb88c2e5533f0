#include "internal/platform/fiber/fiber.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/fiber/test_loop.hpp"

namespace platform::fiber {
namespace {

using namespace std::chrono_literals;
using namespace stand_in;

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fds[2];
};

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
          // The pipe is empty here and its writer hasn't started, so on a single thread this
          // returns only if the wait parks the fiber.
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
  // "back" follows "wait" because Start returns when its fiber parks. The wake-up is a later item
  // in the loop's queue, so "woken" comes last.
  EXPECT_EQ(order, "wait,back,write,woken");
  EXPECT_EQ(got, "x");
  EXPECT_EQ(stretches.load(), 3);  // the waiting fiber ran twice, the other once
  EXPECT_EQ(waker->parked_.load(), 0u);
}

TEST(Fiber, ManyFibersWaitAtOnceOnSeveralThreadsAndAllEnd) {
  TestLoop loop(3);
  auto waker = std::make_shared<TestWaker>(loop, 64);
  constexpr int kFibers = 32;
  // Sized once and never grown: moving to new storage would copy each Pipe, and destroying the old
  // one would close descriptors still in use.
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
  // A byte written before its fiber waits stays in the pipe and makes that wait ready at once, so
  // no ordering is needed. 32 fibers reading 3 bytes each give 96.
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
  // Rethrowing a null exception_ptr is undefined, so the test stops here if the body's failure was
  // lost.
  ASSERT_TRUE(failures[0]);
  EXPECT_THROW(std::rethrow_exception(failures[0]), std::runtime_error);
}

// Beyond the loop's bound a wait holds its thread, as a plain blocking call does, and still
// tells what the descriptor became ready for; a timed-out wait tells nothing.
TEST(Fiber, AWaitBlocksOffAFiberOrPastTheBoundAndTimesOut) {
  Pipe pipe;
  EXPECT_FALSE(OnFiber());
  EXPECT_EQ(Wait(pipe.fds[0], kReadable, 20ms), 0u);
  // An empty pipe has room, so its write end is ready at once and the wait needs no timeout.
  EXPECT_EQ(Wait(pipe.fds[1], kWritable, std::nullopt), unsigned{kWritable});

  TestLoop loop(1);
  // With a bound of 0, MayPark refuses and the wait holds the loop's only thread. The byte must
  // therefore come from a separate thread, not from another fiber.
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
          // The inner body runs to its end before "after" is added, and its own end hook fires, so
          // two ends are expected.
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
  // The volatile array keeps about 1 KB in each frame, so depths 200 down to 0 need over 200 KB of
  // stack. Depth 0 gives 0 and each return adds 1, hence 200.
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

// The access rights of the mapping just below the one that holds `at` ("" when none adjoins it),
// from the process's memory map.
std::string RightsBelowTheMappingOf(const void* at) {
  struct Mapping {
    std::uintptr_t start, end;
    std::string rights;
  };
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  std::string range, rights, rest;
  while (maps >> range >> rights && std::getline(maps, rest)) {
    const auto dash = range.find('-');
    mappings.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                        std::stoull(range.substr(dash + 1), nullptr, 16), rights});
  }
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  for (const auto& holding : mappings) {
    if (address < holding.start || address >= holding.end) continue;
    for (const auto& below : mappings) {
      if (below.end == holding.start) return below.rights;
    }
  }
  return "";
}

// Running off the end of a fiber's stack faults on a page nothing may touch, instead of writing
// over whatever lies below it.
TEST(Fiber, AFiberStackEndsInAGuardPage) {
  TestLoop loop(1);
  auto waker = std::make_shared<TestWaker>(loop, 1);
  Ends ends;
  std::string below;
  loop.Post([&] {
    Start([&] { below = RightsBelowTheMappingOf(__builtin_frame_address(0)); }, With(waker, ends));
  });
  EXPECT_EQ(ends.WaitFor(1).size(), 1u);
  EXPECT_EQ(below, "---p");
}

}  // namespace
}  // namespace platform::fiber
