#include "internal/services/cache/cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace blog::cache {
namespace {

ICache::Entry Page(std::string text) {
  return std::make_shared<const platform::Value>(platform::Value::Map{{"pageTitle", text}});
}

TEST(Cache, HitReturnsTheStoredObjectAndSetReplaces) {
  const auto c = Init();
  EXPECT_FALSE(c->Get("all-preview-articles").has_value());

  const ICache::Entry first = Page("first");
  c->Set("all-preview-articles", first);
  const auto hit = c->Get("all-preview-articles");
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->get(), first.get());

  const ICache::Entry second = Page("second");
  c->Set("all-preview-articles", second);
  EXPECT_EQ(c->Get("all-preview-articles")->get(), second.get());
  // The value taken before the replacement is still whole.
  EXPECT_EQ((*hit)->Find("pageTitle")->AsString(), "first");
}

TEST(Cache, KeysDifferingInCaseAreDifferentEntries) {
  const auto c = Init();
  c->Set("articleSlug", Page("upper"));
  c->Set("articleslug", Page("lower"));
  EXPECT_EQ((*c->Get("articleSlug"))->Find("pageTitle")->AsString(), "upper");
  EXPECT_EQ((*c->Get("articleslug"))->Find("pageTitle")->AsString(), "lower");
  EXPECT_FALSE(c->Get("ARTICLESLUG").has_value());
}

TEST(Cache, FlushDropsEverythingButTakenValuesStayUsable) {
  const auto c = Init();
  c->Set("tagcpp", Page("cpp"));
  c->Set("articlex", Page("x"));
  const ICache::Entry taken = *c->Get("tagcpp");

  c->FlushAll();
  EXPECT_FALSE(c->Get("tagcpp").has_value());
  EXPECT_FALSE(c->Get("articlex").has_value());
  EXPECT_EQ(taken.use_count(), 1);
  EXPECT_EQ(taken->Find("pageTitle")->AsString(), "cpp");

  c->Set("tagcpp", Page("again"));
  EXPECT_EQ((*c->Get("tagcpp"))->Find("pageTitle")->AsString(), "again");
}

TEST(Cache, AtTheBoundANewKeyDropsTheOldestInserted) {
  const auto c = Init();
  for (std::size_t i = 0; i < kMaxEntries; ++i) c->Set("k" + std::to_string(i), Page("v"));
  // Replacing an existing key at the bound drops nothing and keeps its place in line.
  c->Set("k0", Page("replaced"));
  EXPECT_TRUE(c->Get("k0").has_value());
  EXPECT_TRUE(c->Get("k" + std::to_string(kMaxEntries - 1)).has_value());

  c->Set("new1", Page("n"));
  EXPECT_FALSE(c->Get("k0").has_value());
  EXPECT_TRUE(c->Get("k1").has_value());
  c->Set("new2", Page("n"));
  EXPECT_FALSE(c->Get("k1").has_value());
  EXPECT_TRUE(c->Get("k2").has_value());
  EXPECT_TRUE(c->Get("new1").has_value());
  EXPECT_TRUE(c->Get("new2").has_value());
  EXPECT_TRUE(c->Get("k" + std::to_string(kMaxEntries - 1)).has_value());
}

TEST(Cache, StoreBuiltBeforeAFlushIsIgnored) {
  const auto c = Init();
  const std::uint64_t before = c->Generation();
  c->Set("articlea", Page("fresh"), before);
  EXPECT_TRUE(c->Get("articlea").has_value());

  const std::uint64_t stale = c->Generation();
  c->FlushAll();
  c->Set("articlea", Page("stale"), stale);
  EXPECT_FALSE(c->Get("articlea").has_value());

  c->Set("articlea", Page("after"), c->Generation());
  EXPECT_EQ((*c->Get("articlea"))->Find("pageTitle")->AsString(), "after");
}

TEST(Cache, ConcurrentGetSetFlush) {
  const auto c = Init();
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> badHits{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const std::string key = "k" + std::to_string(i % 50);
        switch ((i + t) % 7) {
          case 0:
            c->FlushAll();
            break;
          case 1:
          case 2:
            c->Set(key, Page(key), c->Generation());
            break;
          case 3:
            c->Set(key, Page(key));
            break;
          default:
            if (auto hit = c->Get(key); hit && (*hit)->Find("pageTitle")->AsString() != key) {
              ++badHits;
            }
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(badHits.load(), 0);
}

}  // namespace
}  // namespace blog::cache
