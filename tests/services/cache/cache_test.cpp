/*
 * Drives a cache of page data through its calls and checks what it hands out, what it drops and
 * how many bytes it counts. The single-threaded tests store entries, flush or overfill the cache,
 * then compare what can still be read with the statistics. A generation number links flushes and
 * stores: a value stored with a generation read before a flush is dropped. The threaded tests hold
 * builders at a gate so that misses on one key overlap, then look at how many builds ran and what
 * each caller got. Two further tests pin the size estimate on which the byte budget rests.
 */
#include "internal/services/cache/store.hpp"

#include "internal/platform/value/bytes.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gate/gated.hpp"

namespace blog::cache {
namespace {

std::unique_ptr<Store> MakeStore(Options options = {}) { return std::make_unique<Store>(options); }

// The title doubles as a marker: tests read it back to tell which store a hit came from.
ICache::Entry Page(std::string text) {
  return std::make_shared<const platform::Value>(platform::Value::Map{{"pageTitle", text}});
}

TEST(Cache, HitReturnsTheStoredObjectAndSetReplaces) {
  const auto c = MakeStore();
  EXPECT_FALSE(c->Get("all-preview-articles").has_value());

  const ICache::Entry first = Page("first");
  c->Set("all-preview-articles", first);
  const auto hit = c->Get("all-preview-articles");
  ASSERT_TRUE(hit.has_value());
  // Compares pointers, not contents: a hit must share the stored object instead of copying it.
  EXPECT_EQ(hit->get(), first.get());

  const ICache::Entry second = Page("second");
  c->Set("all-preview-articles", second);
  EXPECT_EQ(c->Get("all-preview-articles")->get(), second.get());
  // The value taken before the replacement is still whole.
  EXPECT_EQ((*hit)->Find("pageTitle")->AsString(), "first");
}

TEST(Cache, KeysDifferingInCaseAreDifferentEntries) {
  const auto c = MakeStore();
  c->Set("articleSlug", Page("upper"));
  c->Set("articleslug", Page("lower"));
  EXPECT_EQ((*c->Get("articleSlug"))->Find("pageTitle")->AsString(), "upper");
  EXPECT_EQ((*c->Get("articleslug"))->Find("pageTitle")->AsString(), "lower");
  // The third spelling was not stored, so a hit here would mean that lookups fold case.
  EXPECT_FALSE(c->Get("ARTICLESLUG").has_value());
}

TEST(Cache, FlushDropsEverythingButTakenValuesStayUsable) {
  const auto c = MakeStore();
  c->Set("tagcpp", Page("cpp"));
  c->Set("articlex", Page("x"));
  // Copies the shared pointer out of the temporary result, which is gone by the end of the
  // statement. From here on only the cache and this variable own the page.
  const ICache::Entry taken = *c->Get("tagcpp");

  c->FlushAll();
  EXPECT_FALSE(c->Get("tagcpp").has_value());
  EXPECT_FALSE(c->Get("articlex").has_value());
  // A count of one shows that the flush gave up the cache's own reference, so flushed pages are
  // freed as soon as their last reader lets go.
  EXPECT_EQ(taken.use_count(), 1);
  EXPECT_EQ(taken->Find("pageTitle")->AsString(), "cpp");

  c->Set("tagcpp", Page("again"));
  EXPECT_EQ((*c->Get("tagcpp"))->Find("pageTitle")->AsString(), "again");
}

TEST(Cache, FlushWhereDropsOnlyTheKeysItAccepts) {
  const auto c = MakeStore({.maxEntries = 3});
  Store& source = *c;
  const ICache::Entry article = Page("x");
  c->Set("tagcpp", Page("cpp"));
  c->Set("articlex", article);
  c->Set("feed-tag:cpp", Page("feed"));
  // Counts all three entries, "articlex" among them, so the total after the flush must be smaller.
  const std::size_t articleBytes = source.Stats().bytes;
  const std::uint64_t before = c->Generation();

  // The predicate names what to drop, not what to keep: the two tag keys are accepted and go, and
  // "articlex" stays.
  c->FlushWhere([](std::string_view key) { return key != "articlex"; });
  EXPECT_FALSE(c->Get("tagcpp").has_value());
  EXPECT_FALSE(c->Get("feed-tag:cpp").has_value());
  EXPECT_EQ(c->Get("articlex")->get(), article.get());
  EXPECT_EQ(source.Stats().entries, 1U);
  EXPECT_LT(source.Stats().bytes, articleBytes);
  // A page read before the flush is not stored after it, whatever its key.
  c->Set("articley", Page("stale"), before);
  EXPECT_FALSE(c->Get("articley").has_value());

  // The eviction order holds only what is left: at the bound the oldest entry not read since
  // goes ("articlex" was read above).
  c->Set("a", Page("a"));
  c->Set("b", Page("b"));
  c->Set("c", Page("c"));
  // With a bound of three, "articlex", "a" and "b" fill the cache and "c" needs a place. "a" was
  // stored after "articlex" was last read, so a strict order of last use would drop "articlex".
  // The test expects a read to spare an entry for a round instead, which leaves "a" as the oldest
  // unread one.
  EXPECT_FALSE(c->Get("a").has_value());
  EXPECT_EQ(source.Stats().entries, 3U);
  c->FlushWhere([](std::string_view) { return true; });
  // Both totals must come back to exactly zero; a remainder would mean that some removal subtracts
  // less than its store added.
  EXPECT_EQ(source.Stats().entries, 0U);
  EXPECT_EQ(source.Stats().bytes, 0U);
}

TEST(Cache, AtTheEntryBoundTheLeastRecentlyUsedGoes) {
  const auto c = MakeStore();
  for (std::size_t i = 0; i < kMaxEntries; ++i) c->Set("k" + std::to_string(i), Page("v"));
  // Replacing an existing key at the bound drops nothing.
  c->Set("k0", Page("replaced"));
  // These two reads decide the evictions below: "k0" and "k2" are spared, so the oldest unread
  // keys are "k1" and then "k3".
  EXPECT_TRUE(c->Get("k0").has_value());
  EXPECT_TRUE(c->Get("k2").has_value());

  c->Set("new1", Page("n"));
  EXPECT_FALSE(c->Get("k1").has_value());
  c->Set("new2", Page("n"));
  EXPECT_FALSE(c->Get("k3").has_value());
  for (const char* kept : {"k0", "k2", "k4", "new1", "new2"}) {
    EXPECT_TRUE(c->Get(kept).has_value()) << kept;
  }
  EXPECT_EQ(c->Stats().entries, kMaxEntries);
}

TEST(Cache, TheByteBudgetBoundsWhatIsHeld) {
  const ICache::Entry big = Page(std::string(1000, 'x'));
  // What one entry is expected to cost: two bytes for a key such as "k1", the page data, and the
  // fixed overhead. The exact comparisons below hold only while the keys have two characters.
  const std::size_t perEntry = 2 + platform::ApproximateBytes(*big) + kEntryOverhead;
  const auto c = MakeStore({.maxBytes = 3 * perEntry});
  Store& source = *c;
  c->Set("k1", big);
  c->Set("k2", big);
  c->Set("k3", big);
  EXPECT_EQ(source.Stats().bytes, 3 * perEntry);
  // Not just a check: the read spares "k1", so storing "k4" drops "k2".
  EXPECT_TRUE(c->Get("k1").has_value());

  c->Set("k4", big);
  EXPECT_FALSE(c->Get("k2").has_value());
  for (const char* kept : {"k1", "k3", "k4"}) EXPECT_TRUE(c->Get(kept).has_value()) << kept;
  EXPECT_EQ(source.Stats().bytes, 3 * perEntry);

  // A page larger than the whole budget is not stored and drops nothing.
  c->Set("k5", Page(std::string(4 * perEntry, 'y')));
  // The size has to be tested before anything is evicted. Otherwise a page that can never fit
  // would empty the cache for nothing.
  EXPECT_FALSE(c->Get("k5").has_value());
  EXPECT_EQ(source.Stats().entries, 3U);

  // A replacement that grows makes room around itself.
  const ICache::Entry grown = Page(std::string(3 * perEntry / 2, 'z'));
  const std::size_t grownBytes = 2 + platform::ApproximateBytes(*grown) + kEntryOverhead;
  // The two bounds make the outcome certain. The grown page takes over two shares of three, so not
  // even one other entry fits beside it, yet it still fits alone.
  ASSERT_GT(grownBytes, 2 * perEntry);
  ASSERT_LE(grownBytes, 3 * perEntry);
  c->Set("k4", grown);
  EXPECT_TRUE(c->Get("k4").has_value());
  EXPECT_LE(source.Stats().bytes, 3 * perEntry);
  // Only "k4" is left. Eviction must pass over the entry being replaced, even though "k1" and "k3"
  // were read just before.
  EXPECT_EQ(source.Stats().entries, 1U);

  c->FlushAll();
  EXPECT_EQ(source.Stats().bytes, 0U);
}

// What was made from page data, of a given size.
struct MadeOf final : Made {
  explicit MadeOf(std::size_t bytes) : bytes(bytes) {}
  // The size is whatever the test chose, so the accounting can be checked without rendering
  // anything.
  std::size_t Bytes() const override { return bytes; }
  std::size_t bytes;
};

TEST(Cache, AnEntryLargerThanItsShareOfTheBudgetIsServedButNotKept) {
  const auto c = MakeStore();
  // Makes a builder for a page whose text has the given length; the entry comes out larger than
  // that by its nodes, key and overhead.
  const auto article = [](std::size_t textBytes) {
    return [textBytes] {
      return platform::Result<platform::Value>(platform::Value::Map{
          {"pageTitle", "Статья"},
          {"article", platform::Value::Map{{"Text", std::string(textBytes, 'x')}}}});
    };
  };
  // The text alone is as large as the share of one entry, so with its overhead the entry must
  // exceed it. The caller still gets the full page.
  auto huge = c->GetOrBuild("articlehuge", article(kMaxEntryBytes));
  ASSERT_TRUE(huge);
  EXPECT_EQ((*huge)->Find("article")->Find("Text")->AsString().size(), kMaxEntryBytes);
  EXPECT_FALSE(c->Get("articlehuge").has_value());
  EXPECT_EQ(c->Stats().bytes, 0U);

  auto large = c->GetOrBuild("articlelarge", article(kMaxEntryBytes / 2));
  ASSERT_TRUE(large);
  ASSERT_TRUE(c->Get("articlelarge").has_value());
  // Its render is kept while the two fit the share, and let go when they would not.
  c->KeepMade("articlelarge", *large, std::make_shared<const MadeOf>(kMaxEntryBytes / 4));
  // Half a share of text and a quarter of render leave room for the overhead.
  EXPECT_NE(c->FindMade("articlelarge", *large), nullptr);
  c->KeepMade("articlelarge", *large, std::make_shared<const MadeOf>(kMaxEntryBytes / 2));
  // Half and half leave nothing for the overhead, so the render is refused. The smaller one kept
  // before it is gone too, while the page data stays.
  EXPECT_EQ(c->FindMade("articlelarge", *large), nullptr);
  EXPECT_TRUE(c->Get("articlelarge").has_value());
  EXPECT_LE(c->Stats().bytes, kMaxEntryBytes);
}

TEST(ApproximateBytes, CountsTextsAndNodes) {
  const std::size_t small = platform::ApproximateBytes(*Page("s"));
  const std::size_t large = platform::ApproximateBytes(*Page(std::string(4096, 'x')));
  // The estimates are checked against lower bounds, since their exact values depend on the sizes
  // of the library's types.
  EXPECT_GT(small, sizeof(platform::Value));
  EXPECT_GE(large, small + 4096);
  const platform::Value list(platform::Value::List{*Page("a"), *Page("b")});
  EXPECT_GE(platform::ApproximateBytes(list), 2 * small);
}

TEST(ApproximateBytes, CountsEachBlockAtItsSizeClassWithTheHeapsSlack) {
  constexpr std::size_t kPage = 4096;
  // Classes go up in steps of 16 to 128, then in four steps per doubling. A request of 129 falls
  // in class 160, and 160 plus a third is 213 after rounding down; 40961 passes class 40960 and
  // lands in 49152, to which one page is added.
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      // slab blocks: the class and a third
      {0, 21},
      {1, 21},
      {17, 42},
      {128, 170},
      {129, 213},
      {4097, 6826},
      // blocks of their own pages: the class and a page
      {16383, 16384 + kPage},
      {16385, 20480 + kPage},
      {40960, 40960 + kPage},
      {40961, 49152 + kPage},
      {std::size_t{1} << 20, (std::size_t{1} << 20) + kPage},
  };
  for (const auto& [requested, counted] : cases) {
    EXPECT_EQ(platform::HeapBlockBytes(requested), counted) << requested;
  }
}

TEST(Cache, StoreBuiltBeforeAFlushIsIgnored) {
  const auto c = MakeStore();
  const std::uint64_t before = c->Generation();
  // No flush has come since the generation was read, so the value is stored.
  c->Set("articlea", Page("fresh"), before);
  EXPECT_TRUE(c->Get("articlea").has_value());

  const std::uint64_t stale = c->Generation();
  c->FlushAll();
  c->Set("articlea", Page("stale"), stale);
  EXPECT_FALSE(c->Get("articlea").has_value());

  // A generation read after the flush is accepted again; the flush refuses older builds, not the
  // key.
  c->Set("articlea", Page("after"), c->Generation());
  EXPECT_EQ((*c->Get("articlea"))->Find("pageTitle")->AsString(), "after");
}

TEST(Cache, ConcurrentGetSetFlush) {
  const auto c = MakeStore();
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> badHits{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Each page holds its own key as title, so a hit with another title means that entries
        // were mixed up. Misses are expected, because flushes run all the time.
        const std::string key = "k" + std::to_string(i % 50);
        // The thread number shifts the choice, so at the same round neighbouring threads flush,
        // store and read the same key. As 7 and 50 share no factor, each key meets every
        // operation.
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

// A builder that holds every call until Release(), counting the calls.
using GatedBuilder = test_support::Gated<platform::Result<platform::Value>>;

// Starts `n` threads that each call GetOrBuild("articlea"), and waits until the first of them
// is inside the builder and the others have had time to queue behind it.
std::vector<std::thread> Misses(Store& c, GatedBuilder& builder, int n,
                                std::vector<platform::Result<ICache::Entry>>& outcomes) {
  // Sized before the threads start, so each one writes only its own slot and the vector never
  // moves under them. The caller keeps the outcomes, the builder and the store alive until it has
  // joined the threads.
  outcomes.assign(n, platform::Fail(platform::Error("not run")));
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    // The builder goes by reference so that all threads share one gate and one count; the index is
    // copied because the loop goes on changing it.
    threads.emplace_back([&, i] { outcomes[i] = c.GetOrBuild("articlea", std::ref(builder)); });
  }
  EXPECT_TRUE(builder.AwaitCalls(1));
  // Nothing signals that a thread is waiting for another's build, hence the pause. It matters most
  // for failing builds: a thread arriving after the failure would find nothing stored and build
  // again.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return threads;
}

TEST(SingleFlight, ConcurrentMissesShareOneBuild) {
  const auto c = MakeStore({.singleFlight = true});
  GatedBuilder builder(platform::Value(platform::Value::Map{{"pageTitle", "built"}}));
  std::vector<platform::Result<ICache::Entry>> outcomes;
  auto threads = Misses(*c, builder, 6, outcomes);
  builder.Release();
  for (std::thread& th : threads) th.join();

  EXPECT_EQ(builder.Calls(), 1);
  const ICache::Entry stored = *c->Get("articlea");
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome.has_value()) << outcome.error().Text();
    // Compares pointers: all six callers get the very object that was stored.
    EXPECT_EQ(*outcome, stored);
  }
}

TEST(SingleFlight, AFailedBuildIsSharedAndNotStored) {
  const platform::Error failure("connection lost");
  const auto c = MakeStore({.singleFlight = true});
  GatedBuilder builder{platform::Fail(failure)};
  std::vector<platform::Result<ICache::Entry>> outcomes;
  auto threads = Misses(*c, builder, 4, outcomes);
  builder.Release();
  for (std::thread& th : threads) th.join();

  // One call for four misses: the waiting callers take the failure instead of each trying again.
  EXPECT_EQ(builder.Calls(), 1);
  for (const auto& outcome : outcomes) {
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().Is(failure));
  }
  EXPECT_FALSE(c->Get("articlea").has_value());
}

TEST(SingleFlight, AMissAfterAFlushDoesNotWaitForTheOlderBuild) {
  const auto c = MakeStore({.singleFlight = true});
  GatedBuilder stale(platform::Value(platform::Value::Map{{"pageTitle", "stale"}}));
  std::vector<platform::Result<ICache::Entry>> outcomes;
  auto threads = Misses(*c, stale, 1, outcomes);
  c->FlushAll();

  // Runs on the test's own thread while the older build is still held. If it joined that build,
  // the test would hang here, since the release comes only afterwards.
  auto fresh = c->GetOrBuild("articlea", [] {
    return platform::Result<platform::Value>(platform::Value::Map{{"pageTitle", "fresh"}});
  });
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ((*fresh)->Find("pageTitle")->AsString(), "fresh");
  stale.Release();
  for (std::thread& th : threads) th.join();
  // The build begun before the flush reaches its own request but is not stored.
  EXPECT_EQ((*outcomes[0])->Find("pageTitle")->AsString(), "stale");
  EXPECT_EQ((*c->Get("articlea"))->Find("pageTitle")->AsString(), "fresh");
}

TEST(SingleFlight, AnExceptionReachesEveryWaitingMiss) {
  const auto c = MakeStore({.singleFlight = true});
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  bool go = false;
  auto throwing = [&]() -> platform::Result<platform::Value> {
    // The mutex is free while the builder waits, and unwinding unlocks it when the exception
    // leaves.
    std::unique_lock lock(mu);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return go; });
    throw std::runtime_error("render failed");
  };
  std::atomic<int> thrown{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      try {
        (void)c->GetOrBuild("articlea", throwing);
      } catch (const std::runtime_error&) {
        ++thrown;
      }
    });
  }
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard lock(mu);
    // Set under the mutex, so the change cannot fall between the builder's check of the flag and
    // its going to sleep, where the wake-up would be lost.
    go = true;
  }
  cv.notify_all();
  for (std::thread& th : threads) th.join();
  // Each caller must see the exception itself; one left waiting would hang the join above.
  EXPECT_EQ(thrown.load(), 3);
  EXPECT_FALSE(c->Get("articlea").has_value());
}

TEST(SingleFlight, OffEveryMissBuilds) {
  const auto c = MakeStore();
  GatedBuilder builder(platform::Value(platform::Value::Map{{"pageTitle", "built"}}));
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] { (void)c->GetOrBuild("articlea", std::ref(builder)); });
  }
  // Three calls can be inside the held builder at once only if no miss waits for another. With
  // sharing on, the second call would not come.
  EXPECT_TRUE(builder.AwaitCalls(3));
  builder.Release();
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(builder.Calls(), 3);
}

TEST(SingleFlight, ConcurrentBuildsFlushesAndEvictionsStayConsistent) {
  const auto c = MakeStore({.singleFlight = true, .maxEntries = 20, .maxBytes = 8 * 1024});
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Steps of 7 through 50 keys visit every key, and 50 keys against a bound of 20 entries
        // keep evictions going. Each thread also flushes about twenty times in its 2000 rounds.
        const std::string key = "k" + std::to_string((i * 7 + t) % 50);
        if ((i + t) % 97 == 0) {
          c->FlushAll();
          continue;
        }
        auto got = c->GetOrBuild(key, [&] {
          return platform::Result<platform::Value>(platform::Value::Map{{"pageTitle", key}});
        });
        // Whatever is flushed or evicted meanwhile, a caller must get a page, and the one for its
        // own key.
        if (!got || (*got)->Find("pageTitle")->AsString() != key) ++bad;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  const Statistics s = c->Stats();
  // Checked once all threads have joined, so the totals are settled and both bounds must hold
  // together.
  EXPECT_LE(s.entries, 20U);
  EXPECT_LE(s.bytes, 8U * 1024);
}

}  // namespace
}  // namespace blog::cache
