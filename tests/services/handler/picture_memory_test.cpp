#include "internal/services/handler/picture_memory.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gate/gated.hpp"

namespace blog::handler {
namespace {

using Outcome = platform::Result<HeldPicture>;

models::MediaFile File(std::string bytes) {
  return {.Name = "p", .MediaType = "image/png", .Sha256 = "abc", .Bytes = std::move(bytes)};
}

// A read from the database that counts its calls and, while closed, holds them at its start.
using GatedRead = test_support::Gated<platform::Result<models::MediaFile>>;

PictureMemory::Read Reading(GatedRead& read) { return std::ref(read); }

const char* BytesOf(const Outcome& outcome) { return outcome->representation->Bytes().data(); }

// `n` threads that each ask for picture 1, started once the first of them is inside the read
// and the others have had time to queue behind it.
std::vector<std::thread> Misses(PictureMemory& memory, GatedRead& read, int n,
                                std::vector<Outcome>& outcomes) {
  outcomes.assign(n, platform::Fail(platform::Error("not run")));
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] { outcomes[i] = memory.Get(1, 0, Reading(read)); });
  }
  EXPECT_TRUE(read.AwaitCalls(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return threads;
}

// Reads would refuse all but one miss if each counted for itself.
TEST(PictureMemory, ConcurrentMissesShareOneReadAndOneCopy) {
  PictureMemory memory({.bytes = 10, .readReserve = 6});
  GatedRead read(File("png"));
  std::vector<Outcome> outcomes;
  auto threads = Misses(memory, read, 6, outcomes);
  EXPECT_EQ(memory.Bytes(), 6u);  // the reserve of the one read under way
  read.Release();
  for (std::thread& th : threads) th.join();

  EXPECT_EQ(read.Calls(), 1);
  for (const Outcome& outcome : outcomes) {
    ASSERT_TRUE(outcome.has_value()) << outcome.error().Text();
    EXPECT_EQ(BytesOf(outcome), BytesOf(outcomes[0]));
    EXPECT_EQ(outcome->representation->ContentType(), "image/png");
    EXPECT_EQ(outcome->representation->ETag(platform::compress::Encoding::kIdentity), "\"abc\"");
  }
  EXPECT_EQ(memory.Bytes(), 3u);
  outcomes.clear();
  EXPECT_EQ(memory.Bytes(), 0u);
}

TEST(PictureMemory, AFailedReadIsSharedAndNotKept) {
  const platform::Error failure("connection lost");
  PictureMemory memory({.bytes = 100, .readReserve = 6});
  GatedRead read{platform::Fail(failure)};
  std::vector<Outcome> outcomes;
  auto threads = Misses(memory, read, 4, outcomes);
  read.Release();
  for (std::thread& th : threads) th.join();

  EXPECT_EQ(read.Calls(), 1);
  for (const Outcome& outcome : outcomes) {
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().Is(failure));
  }
  EXPECT_EQ(memory.Bytes(), 0u);
  EXPECT_FALSE(memory.Get(1, 0, Reading(read)).has_value());
  EXPECT_EQ(read.Calls(), 2);
}

TEST(PictureMemory, AnExceptionReachesEveryWaitingMissAndGivesBackTheReserve) {
  PictureMemory memory({.bytes = 100, .readReserve = 6});
  GatedRead gate(File("png"));
  std::atomic<int> thrown{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      try {
        (void)memory.Get(1, 0, [&]() -> platform::Result<models::MediaFile> {
          (void)gate();
          throw std::runtime_error("read failed");
        });
      } catch (const std::exception&) {
        ++thrown;
      }
    });
  }
  EXPECT_TRUE(gate.AwaitCalls(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  gate.Release();
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(thrown.load(), 3);
  EXPECT_EQ(gate.Calls(), 1);
  EXPECT_EQ(memory.Bytes(), 0u);
}

// Whatever holds a picture (an answer still being sent, long after any cache let it go) keeps
// the one copy that later requests get; once nothing does, it is read again.
TEST(PictureMemory, APictureStillHeldIsNotReadAgain) {
  PictureMemory memory({.bytes = 100, .readReserve = 6});
  GatedRead read(File("png"), true);
  Outcome held = memory.Get(1, 0, Reading(read));
  ASSERT_TRUE(held.has_value());
  std::shared_ptr<const std::string> body =
      held->representation->Encoded(platform::compress::Encoding::kIdentity);
  held = platform::Fail(platform::Error("let go"));  // only the body is held now

  Outcome again = memory.Get(1, 0, Reading(read));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(BytesOf(again), body->data());
  EXPECT_EQ(read.Calls(), 1);
  EXPECT_EQ(memory.Bytes(), 3u);

  again = platform::Fail(platform::Error("let go"));
  EXPECT_EQ(memory.Bytes(), 3u);
  body.reset();
  EXPECT_EQ(memory.Bytes(), 0u);
  EXPECT_TRUE(memory.Get(1, 0, Reading(read)).has_value());
  EXPECT_EQ(read.Calls(), 2);
}

TEST(PictureMemory, ReadsPastTheBoundAreRefusedUntilPicturesAreLetGo) {
  PictureMemory memory({.bytes = 10, .readReserve = 4});
  GatedRead read(File("png"), true);
  std::vector<Outcome> held;
  for (std::int64_t id = 1; id <= 3; ++id) held.push_back(memory.Get(id, 0, Reading(read)));
  for (const Outcome& outcome : held) ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(memory.Bytes(), 9u);

  const Outcome refused = memory.Get(4, 0, Reading(read));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().Is(PictureMemory::Full()));
  EXPECT_EQ(refused.error().StatusCode(), 503);
  EXPECT_EQ(read.Calls(), 3);
  EXPECT_TRUE(memory.Get(2, 0, Reading(read)).has_value());  // held, so shared
  EXPECT_EQ(read.Calls(), 3);

  held.erase(held.begin() + 1);
  EXPECT_EQ(memory.Bytes(), 6u);
  EXPECT_TRUE(memory.Get(4, 0, Reading(read)).has_value());
  EXPECT_EQ(read.Calls(), 4);
}

// A copy read before a later generation (an admin change, a delete among them) is not handed
// out for it; the newer copy serves older requests as well, and outlives the older one.
TEST(PictureMemory, ALaterGenerationReadsAgain) {
  PictureMemory memory({.bytes = 100, .readReserve = 6});
  GatedRead first(File("old"), true);
  GatedRead second(File("new"), true);
  Outcome before = memory.Get(1, 0, Reading(first));
  Outcome after = memory.Get(1, 1, Reading(second));
  ASSERT_TRUE(before.has_value() && after.has_value());
  EXPECT_EQ(after->representation->Bytes(), "new");
  EXPECT_EQ(after->generation, 1u);
  EXPECT_EQ(memory.Bytes(), 6u);

  before = platform::Fail(platform::Error("let go"));
  const Outcome older = memory.Get(1, 0, Reading(first));
  ASSERT_TRUE(older.has_value());
  EXPECT_EQ(BytesOf(older), BytesOf(after));
  EXPECT_EQ(first.Calls(), 1);
  EXPECT_EQ(second.Calls(), 1);
}

}  // namespace
}  // namespace blog::handler
