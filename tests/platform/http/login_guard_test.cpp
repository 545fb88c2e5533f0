#include "internal/platform/http/login_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::http {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// A guard on a clock that moves only when told, with the blocks it announced.
struct GuardOnTestClock {
  explicit GuardOnTestClock(LoginLimits limits = {})
      : guard(
            limits,
            [this](std::string_view address, seconds length) {
              blocks.push_back(std::string(address) + " " + std::to_string(length.count()));
            },
            [this] { return now; }) {}

  void FailTimes(std::string_view address, int n) {
    for (int i = 0; i < n; ++i) guard.Failed(address);
  }

  LoginGuard::Clock::time_point now{};
  std::vector<std::string> blocks;
  LoginGuard guard;
};

TEST(LoginGuard, TheFifthFailureBlocksForAMinuteAndEachFurtherOneDoubles) {
  GuardOnTestClock t;
  t.FailTimes("192.0.2.1", 4);
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(0));
  t.guard.Failed("192.0.2.1");
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(60));
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.2"), seconds(0));
  // Each failure after a block ends blocks twice as long, up to an hour.
  for (int expected : {120, 240, 480, 960, 1920, 3600, 3600}) {
    t.now += t.guard.BlockedFor("192.0.2.1");
    ASSERT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(0));
    t.guard.Failed("192.0.2.1");
    EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(expected));
  }
  // One line per block, never one per attempt.
  EXPECT_EQ(t.blocks.size(), 8u);
  EXPECT_EQ(t.blocks.front(), "192.0.2.1 60");
  EXPECT_EQ(t.guard.Refuse("192.0.2.1", true), seconds(3600));
  EXPECT_EQ(t.guard.Refuse("192.0.2.2", true), seconds(0));
  EXPECT_EQ(t.guard.Totals().failed, 12u);
  EXPECT_EQ(t.guard.Totals().blocked, 1u);
}

TEST(LoginGuard, FailuresFarApartAndAValidLoginStartTheCountAgain) {
  GuardOnTestClock t;
  t.FailTimes("192.0.2.1", 4);
  t.now += minutes(15) + seconds(1);
  t.FailTimes("192.0.2.1", 4);
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(0));
  t.guard.Succeeded("192.0.2.1");
  t.FailTimes("192.0.2.1", 4);
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(0));
  t.guard.Failed("192.0.2.1");
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(60));
  // The window runs from the block's end: a failure soon after it doubles the block.
  t.now += seconds(60) + minutes(14) + seconds(30);
  t.guard.Failed("192.0.2.1");
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(120));
}

TEST(LoginGuard, AnAddressThatFailedGetsOneCheckAtATimeAndLateFailuresDoNotLengthenItsBlock) {
  GuardOnTestClock t;
  // Before any failure, checks run side by side.
  EXPECT_EQ(t.guard.Refuse("192.0.2.1", true), seconds(0));
  EXPECT_EQ(t.guard.Refuse("192.0.2.1", true), seconds(0));
  t.guard.Failed("192.0.2.1");
  t.guard.Failed("192.0.2.1");
  EXPECT_EQ(t.guard.Refuse("192.0.2.1", true), seconds(0));
  EXPECT_EQ(t.guard.Refuse("192.0.2.1", true), seconds(1));
  // A request without credentials is no check: it waits for none.
  EXPECT_EQ(t.guard.Refuse("192.0.2.1", false), seconds(0));
  // A check that never ends holds the next one back for a while only.
  t.now += seconds(10);
  EXPECT_EQ(t.guard.Refuse("192.0.2.1", true), seconds(0));
  t.FailTimes("192.0.2.1", 3);
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(60));
  // Checks that began before the block end after it began.
  t.FailTimes("192.0.2.1", 3);
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(60));
  EXPECT_EQ(t.blocks.size(), 1u);
  EXPECT_EQ(t.guard.Totals().failed, 8u);
  EXPECT_EQ(t.guard.Totals().blocked, 1u);
}

TEST(LoginGuard, EverySpellingOfAnAddressCountsAsOne) {
  GuardOnTestClock t;
  for (const char* spelling :
       {"2001:db8::1", "2001:DB8::1", "2001:0db8:0000::0001", "2001:db8:0:0:0:0:0:1"}) {
    t.guard.Failed(spelling);
  }
  t.guard.Failed("2001:db8::0:1");
  EXPECT_EQ(t.guard.BlockedFor("2001:0DB8::1"), seconds(60));
  EXPECT_EQ(t.guard.TrackedAddresses(), 1u);
  t.FailTimes("::ffff:192.0.2.7", 5);
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.7"), seconds(60));
}

TEST(LoginGuard, OverTheCeilingFailuresWaitAndTheOwnerStillPasses) {
  GuardOnTestClock t(LoginLimits{.ceilingFailures = 3, .ceilingWindow = seconds(10)});
  std::vector<bool> waits;
  for (int i = 0; i < 5; ++i) waits.push_back(t.guard.Failed("198.51.100." + std::to_string(i)));
  EXPECT_EQ(waits, (std::vector<bool>{false, false, false, true, true}));
  // The flood blocks none of the addresses it came from, nor the owner's.
  EXPECT_EQ(t.guard.BlockedFor("198.51.100.4"), seconds(0));
  EXPECT_EQ(t.guard.BlockedFor("127.0.0.1"), seconds(0));
  // The next window counts from zero again.
  t.now += seconds(10);
  waits.clear();
  for (int i = 0; i < 4; ++i) waits.push_back(t.guard.Failed("198.51.100.9"));
  EXPECT_EQ(waits, (std::vector<bool>{false, false, false, true}));
}

TEST(LoginGuard, TracksAFixedNumberOfAddressesDroppingTheOldestFirst) {
  GuardOnTestClock t(LoginLimits{.trackedAddresses = 3});
  t.FailTimes("192.0.2.1", 4);
  t.FailTimes("192.0.2.2", 1);
  t.FailTimes("192.0.2.3", 1);
  t.guard.Failed("192.0.2.2");  // now 192.0.2.3 is the oldest
  t.guard.Failed("192.0.2.1");
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.1"), seconds(60));
  t.guard.Failed("192.0.2.4");
  EXPECT_EQ(t.guard.TrackedAddresses(), 3u);
  t.FailTimes("192.0.2.3", 4);  // forgotten before: its count starts again
  EXPECT_EQ(t.guard.BlockedFor("192.0.2.3"), seconds(0));
  EXPECT_EQ(t.guard.TrackedAddresses(), 3u);
}

}  // namespace
}  // namespace platform::http
