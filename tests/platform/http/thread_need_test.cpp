#include "internal/platform/http/thread_need.hpp"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(HeldByHandler, AWaitingHandlerHoldsSoonerThanARunningOne) {
  const HoldLimits limits{.waitingOver = 1ms, .runningOver = 20ms};
  struct Case {
    Clock::duration inHandler;
    bool waiting;
    bool held;
  };
  for (const Case& c : {
           Case{500us, true, false}, Case{1ms, true, false},
           Case{2ms, true, true},    // on the database: the loop needs another thread
           Case{2ms, false, false},  // running, or waiting for a core on a busy machine
           Case{20ms, false, false},
           Case{21ms, false, true},  // a long computation holds the loop too
       }) {
    SCOPED_TRACE(testing::Message() << c.inHandler.count() << " ns, waiting " << c.waiting);
    EXPECT_EQ(HeldByHandler(c.inHandler, c.waiting, limits), c.held);
  }
}

TEST(ThreadNeed, AddsOneThreadForEachHeldOne) {
  ThreadNeed need(1s);
  const Clock::time_point t0;
  EXPECT_EQ(need.Look(1, 0, t0), 0u);
  EXPECT_EQ(need.Look(1, 1, t0), 1u);  // its only thread held: one more
  EXPECT_EQ(need.Look(2, 1, t0), 0u);  // the added one serves the loop
  EXPECT_EQ(need.Look(2, 2, t0), 1u);
  EXPECT_EQ(need.Look(1, 4, t0), 4u);
}

TEST(ThreadNeed, AnAddedThreadEndsOnlyAfterTheLoopHadASurplusForTheWholeTime) {
  ThreadNeed need(1s);
  const Clock::time_point t0;
  EXPECT_EQ(need.Look(1, 1, t0), 1u);
  EXPECT_FALSE(need.MayRetire(2, t0 + 10s));  // never looked at with two threads yet
  need.Look(2, 1, t0 + 1ms);
  EXPECT_FALSE(need.MayRetire(2, t0 + 10s));  // still needed
  need.Look(2, 0, t0 + 2ms);                  // the handler is done: one thread to spare
  EXPECT_FALSE(need.MayRetire(2, t0 + 500ms));
  need.Look(2, 0, t0 + 600ms);
  EXPECT_TRUE(need.MayRetire(2, t0 + 2ms + 1s));
  EXPECT_FALSE(need.MayRetire(1, t0 + 2ms + 1s));  // the loop's own thread stays
}

TEST(ThreadNeed, ANewHoldRestartsTheWaitBeforeRetiring) {
  ThreadNeed need(1s);
  const Clock::time_point t0;
  need.Look(3, 0, t0);
  need.Look(3, 2, t0 + 900ms);  // held again: both added threads are needed
  EXPECT_FALSE(need.MayRetire(3, t0 + 1s));
  need.Look(3, 0, t0 + 1s);
  EXPECT_FALSE(need.MayRetire(3, t0 + 1s + 999ms));
  EXPECT_TRUE(need.MayRetire(3, t0 + 2s));
  EXPECT_TRUE(need.MayRetire(2, t0 + 2s));  // every spare thread may go, one after another
  EXPECT_FALSE(need.MayRetire(1, t0 + 2s));
}

}  // namespace
}  // namespace platform::http
