#include "internal/platform/sync/single_flight.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gate/gated.hpp"

namespace platform::sync {
namespace {

// What a run makes: a text, or the failure it ends in.
struct Outcome {
  bool ok = false;
  std::string text;
};

// A run that holds every call until Release(), counting the calls and the callers that met it.
class GatedRun {
 public:
  explicit GatedRun(Outcome outcome) : gate_(std::move(outcome)) {}

  Outcome operator()() {
    Outcome outcome = gate_();
    if (throws_) throw std::runtime_error(outcome.text);
    return outcome;
  }
  // Set before any call: the run then throws its text instead of returning.
  void Throw() { throws_ = true; }
  bool AwaitCalls(int n) { return gate_.AwaitCalls(n); }
  void Release() { gate_.Release(); }
  int Calls() { return gate_.Calls(); }
  // The callers that found this run under way.
  std::atomic<int> met{0};

 private:
  test_support::Gated<Outcome> gate_;
  bool throws_ = false;
};

using Flights = SingleFlight<int, Outcome>;

// Waits, bounded, until `count` reaches `n`.
bool AwaitCount(const std::atomic<int>& count, int n) {
  for (int i = 0; i < 10'000 && count.load() < n; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return count.load() >= n;
}

// `n` callers of one key with tag 1; returns once the first is inside the run and each other
// one has met it (and so waits for it).
std::vector<std::thread> Callers(Flights& flights, GatedRun& run, int n,
                                 std::vector<Outcome>& outcomes, std::atomic<int>& thrown) {
  outcomes.assign(n, Outcome{});
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      try {
        outcomes[i] = flights.Share(
            "k", 1,
            [&run](int running) {
              ++run.met;
              return running == 1 ? Meet::kJoin : Meet::kTakeOver;
            },
            std::ref(run));
      } catch (const std::runtime_error&) {
        ++thrown;
      }
    });
  }
  EXPECT_TRUE(run.AwaitCalls(1));
  EXPECT_TRUE(AwaitCount(run.met, n - 1));
  return threads;
}

TEST(SingleFlight, OverlappingCallersShareOneRunAndItsOutcome) {
  for (const bool ok : {true, false}) {
    Flights flights;
    GatedRun run(Outcome{.ok = ok, .text = ok ? "made" : "connection lost"});
    std::vector<Outcome> outcomes;
    std::atomic<int> thrown{0};
    auto threads = Callers(flights, run, 6, outcomes, thrown);
    run.Release();
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(run.Calls(), 1) << ok;
    for (const Outcome& o : outcomes) {
      EXPECT_EQ(o.ok, ok);
      EXPECT_EQ(o.text, ok ? "made" : "connection lost");
    }
    // Nothing is kept of the run, whatever its outcome: the next call runs again.
    int again = 0;
    (void)flights.Share(
        "k", 1, [](int) { return Meet::kJoin; },
        [&] {
          ++again;
          return Outcome{.ok = true, .text = "again"};
        });
    EXPECT_EQ(again, 1) << ok;
  }
}

TEST(SingleFlight, AnExceptionReachesEveryWaitingCaller) {
  Flights flights;
  GatedRun run(Outcome{.ok = false, .text = "render failed"});
  run.Throw();
  std::vector<Outcome> outcomes;
  std::atomic<int> thrown{0};
  auto threads = Callers(flights, run, 3, outcomes, thrown);
  run.Release();
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(run.Calls(), 1);
  EXPECT_EQ(thrown.load(), 3);
}

// A caller that may not join runs by itself: taking over makes later callers wait for it,
// running alone leaves them waiting for the run that was under way.
TEST(SingleFlight, ACallerThatMayNotJoinRunsItself) {
  for (const Meet second : {Meet::kTakeOver, Meet::kAlone}) {
    Flights flights;
    GatedRun first(Outcome{.ok = true, .text = "first"});
    GatedRun other(Outcome{.ok = true, .text = "second"});
    std::vector<Outcome> outcomes;
    std::atomic<int> thrown{0};
    auto threads = Callers(flights, first, 1, outcomes, thrown);
    std::thread secondCaller([&] {
      (void)flights.Share(
          "k", 2, [&](int) { return second; }, std::ref(other));
    });
    ASSERT_TRUE(other.AwaitCalls(1));
    // A third caller joins whichever run is registered now.
    std::atomic<int> met{0};
    auto third = std::async(std::launch::async, [&] {
      return flights
          .Share(
              "k", 1,
              [&](int) {
                ++met;
                return Meet::kJoin;
              },
              [] { return Outcome{.ok = true, .text = "third"}; })
          .text;
    });
    ASSERT_TRUE(AwaitCount(met, 1));
    const std::string joined = second == Meet::kTakeOver ? "second" : "first";
    (second == Meet::kTakeOver ? other : first).Release();
    EXPECT_EQ(third.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the third caller waits for a run it should not have joined";
    first.Release();
    other.Release();
    EXPECT_EQ(third.get(), joined);
    secondCaller.join();
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(outcomes[0].text, "first");
    EXPECT_EQ(first.Calls(), 1);
    EXPECT_EQ(other.Calls(), 1);
  }
}

TEST(SingleFlight, DifferentKeysRunApart) {
  Flights flights;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  std::mutex mu;
  std::condition_variable cv;
  int inside = 0;
  for (const char* key : {"a", "b"}) {
    threads.emplace_back([&, key] {
      (void)flights.Share(
          key, 1, [](int) { return Meet::kJoin; },
          [&] {
            ++runs;
            std::unique_lock lock(mu);
            ++inside;
            cv.notify_all();
            // Both runs are under way at once, or this one gives up waiting.
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return inside == 2; });
            return Outcome{.ok = inside == 2, .text = key};
          });
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(inside, 2);
}

}  // namespace
}  // namespace platform::sync
