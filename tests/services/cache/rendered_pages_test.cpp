/*
 * Checks how rendered pages are kept beside the page data they were made from, inside the same
 * cache entry. Keep attaches a render to an entry and Find returns it while it is fresh, whereas
 * Get, called on an object the requests share, also lets overlapping requests use one render. The
 * caller passes the time in, so the tests move from fresh to stale by adding to a time point and
 * need no sleep for it. The budget test then follows the bytes of renders and compressed forms
 * into the store's totals.
 */
#include "internal/services/cache/rendered_pages.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "internal/platform/value/bytes.hpp"

namespace blog::cache {
namespace {

using Clock = RenderedPages::Clock;
constexpr std::string_view kHtml = "text/html; charset=utf-8";

std::shared_ptr<const platform::Value> Data(std::string_view title) {
  return std::make_shared<const platform::Value>(platform::Value::Map{{"pageTitle", title}});
}

// A missing page becomes a plain text, so a failed comparison shows "(none)" instead of reading
// through a null pointer.
std::string BodyOf(const RenderedPages::Page& page) { return page ? page->Bytes() : "(none)"; }

std::unique_ptr<Store> MakeStore(Options options = {}) { return std::make_unique<Store>(options); }

std::size_t RenderedBytes(const Store& store) { return store.Stats().madeBytes; }

TEST(RenderedPages, ReusesARenderOfTheSamePageDataWhileFresh) {
  const auto cache = MakeStore();
  const auto data = Data("a");
  cache->Set("k", data);
  const Clock::time_point t0 = Clock::now();
  // Stored page data alone is not enough; there is nothing to find until a render is kept.
  EXPECT_EQ(RenderedPages::Find(*cache, "k", data, t0), nullptr);

  RenderedPages::Keep(*cache, "k", data, "<html>a</html>", std::string(kHtml), t0);
  // The limit is exclusive: one millisecond before it the render is found, and exactly at it the
  // render is stale.
  auto page = RenderedPages::Find(*cache, "k", data,
                                  t0 + RenderedPages::kFreshFor - std::chrono::milliseconds(1));
  EXPECT_EQ(BodyOf(page), "<html>a</html>");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ContentType(), kHtml);

  EXPECT_EQ(RenderedPages::Find(*cache, "k", data, t0 + RenderedPages::kFreshFor), nullptr)
      << "stale render";
  EXPECT_EQ(RenderedPages::Find(*cache, "other", data, t0), nullptr);
}

// A render lives in the cache entry of the page data it came from: it goes with that entry,
// and one of page data that is not (or no longer) stored is not kept at all.
TEST(RenderedPages, IsKeptOnlyWithThePageDataItCameFrom) {
  const Clock::time_point t0 = Clock::now();
  struct Case {
    std::string_view name;
    std::function<void(Store&, const ICache::Entry& rendered)> between;
  };
  const std::vector<Case> cases = {
      {"flushed", [](Store& c, const ICache::Entry&) { c.FlushAll(); }},
      {"flushed by key",
       [](Store& c, const ICache::Entry&) {
         c.FlushWhere([](std::string_view key) { return key == "k"; });
       }},
      {"replaced", [](Store& c, const ICache::Entry&) { c.Set("k", Data("rebuilt")); }},
      {"evicted",
       [](Store& c, const ICache::Entry&) {
         // Eight new keys against a bound of four push "k" out even though its render was looked
         // up just before.
         for (int i = 0; i < 8; ++i) c.Set("other" + std::to_string(i), Data("o"));
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto cache = MakeStore({.maxEntries = 4});
    const auto data = Data("before");
    cache->Set("k", data);
    RenderedPages::Keep(*cache, "k", data, "old", std::string(kHtml), t0);
    // Proves that the render was there, so that its absence after the step means something.
    ASSERT_NE(RenderedPages::Find(*cache, "k", data, t0), nullptr);
    test.between(*cache, data);
    EXPECT_EQ(RenderedPages::Find(*cache, "k", data, t0), nullptr);
    EXPECT_EQ(RenderedBytes(*cache), 0U);
    // Rendering the old page data now keeps nothing either.
    RenderedPages::Keep(*cache, "k", data, "old", std::string(kHtml), t0);
    // In the "replaced" case the key does exist, but with other page data. Matching the key alone
    // would attach an old render to the new page.
    EXPECT_EQ(RenderedPages::Find(*cache, "k", data, t0), nullptr);
    EXPECT_EQ(RenderedBytes(*cache), 0U);
  }
}

TEST(RenderedPages, ARenderWithTheSameBytesKeepsTheRepresentationAndItsCompressedForms) {
  const auto cache = MakeStore();
  const auto data = Data("a");
  cache->Set("k", data);
  const Clock::time_point t0 = Clock::now();
  const std::string body(4096, 'x');
  auto first = RenderedPages::Keep(*cache, "k", data, body, std::string(kHtml), t0);
  auto gzip = first->Encoded(platform::compress::Encoding::kGzip);

  // At this time the first render is already stale, so this stands for a page rendered again with
  // an unchanged result. Getting the earlier object back spares compressing the same bytes a
  // second time.
  auto same = RenderedPages::Keep(*cache, "k", data, body, std::string(kHtml),
                                  t0 + RenderedPages::kFreshFor);
  EXPECT_EQ(same, first);
  EXPECT_EQ(same->Encoded(platform::compress::Encoding::kGzip), gzip) << "compressed again";

  auto changed = RenderedPages::Keep(*cache, "k", data, body + "y", std::string(kHtml), t0);
  EXPECT_NE(changed, first);
  // The tag must follow the bytes, or a client holding the old page would be told that it is still
  // current.
  EXPECT_NE(changed->ETag(platform::compress::Encoding::kIdentity),
            first->ETag(platform::compress::Encoding::kIdentity));
  EXPECT_NE(RenderedPages::Keep(*cache, "k", data, body + "y", "application/xml", t0), changed)
      << "another media type is another representation";
}

// A render and its compressed forms are counted in the cache's one budget: keeping a render
// evicts other keys' page data to make room for it, and so does a compressed form made later,
// once the cache counts the render again.
TEST(RenderedPages, RendersAndTheirCompressedFormsShareTheCacheBudget) {
  const auto data = Data("p");
  // The 8 allows for the longest key, such as "other199".
  const std::size_t perEntry = 8 + platform::ApproximateBytes(*data) + kEntryOverhead;
  std::string body(16 * 1024, ' ');
  std::mt19937 letters(7);  // so that the compressed form is large
  // Random letters from an alphabet of 26 carry about 4.7 bits each, so gzip can bring a byte down
  // to roughly 0.59 of its size but not much further.
  for (char& c : body) c = static_cast<char>('a' + letters() % 26);
  const std::size_t budget = 3 * body.size() + 20 * perEntry;
  const auto cache = MakeStore({.maxBytes = budget});
  const Store& stats = *cache;
  for (int i = 0; i < 200; ++i) cache->Set("other" + std::to_string(i), data);
  cache->Set("k", data);
  // Taken while the cache holds small pages only; the render must then lower this number.
  const std::size_t full = stats.Stats().entries;

  const Clock::time_point t0 = Clock::now();
  auto page = RenderedPages::Keep(*cache, "k", data, body, std::string(kHtml), t0);
  EXPECT_EQ(stats.Stats().madeBytes, RenderedPages::kRenderOverhead + page->FormBytes());
  EXPECT_LE(stats.Stats().bytes, budget);
  const std::size_t withRender = stats.Stats().entries;
  EXPECT_LT(withRender, full);

  page->Encoded(platform::compress::Encoding::kGzip);
  // The compressed form grows inside the page object, where the store does not see it. The recount
  // has to come after the compression, and it is what brings the total up to date and evicts.
  cache->RecountMade("k", data);
  // The body and its gzip form together come to about 1.59 times the body, which is above the
  // bound of 1.5.
  EXPECT_GT(page->FormBytes(), body.size() * 3 / 2);
  EXPECT_EQ(stats.Stats().madeBytes, RenderedPages::kRenderOverhead + page->FormBytes());
  EXPECT_LE(stats.Stats().bytes, budget);
  EXPECT_LT(stats.Stats().entries, withRender);
  EXPECT_NE(RenderedPages::Find(*cache, "k", data, t0), nullptr) << "the render stays";

  // A render that cannot fit beside its page data is handed out but not kept.
  const auto small = MakeStore({.maxBytes = perEntry + 100});
  small->Set("k", data);
  EXPECT_EQ(BodyOf(RenderedPages::Keep(*small, "k", data, body, std::string(kHtml), t0)), body);
  EXPECT_EQ(RenderedPages::Find(*small, "k", data, t0), nullptr);
  EXPECT_TRUE(small->Get("k").has_value()) << "the page data stays";
  EXPECT_EQ(small->Stats().madeBytes, 0U);
}

TEST(RenderedPages, OverlappingRequestsForOnePageShareOneRender) {
  RenderedPages pages;
  const auto cache = MakeStore();
  const auto data = Data("big");
  cache->Set("k", data);
  const Clock::time_point t0 = Clock::now();
  constexpr int kRequests = 8;
  std::atomic<int> renders{0};
  std::atomic<int> arrived{0};
  // Holds the render open for up to a second until all requests have started. They count
  // themselves just before calling Get, so the further 20 milliseconds give them time to get
  // inside.
  auto render = [&]() -> platform::Result<RenderedPages::Rendered> {
    ++renders;
    // The others come while this render runs (or find it done and fresh).
    for (int i = 0; i < 500 && arrived < kRequests; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return RenderedPages::Rendered{"<html>big</html>", std::string(kHtml)};
  };
  std::vector<RenderedPages::Outcome> outcomes(kRequests);
  {
    // The threads join at the end of this block, so the outcomes are complete before they are
    // read.
    std::vector<std::jthread> requests;
    for (int i = 0; i < kRequests; ++i) {
      requests.emplace_back([&, i] {
        ++arrived;
        outcomes[i] = pages.Get(*cache, "k", data, t0, render);
      });
    }
  }
  EXPECT_EQ(renders, 1);
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome.has_value());
    // Pointer equality: the requests share one object, and with it any compressed form made later.
    EXPECT_EQ(*outcome, *outcomes[0]) << "one representation for all";
  }
  EXPECT_EQ(BodyOf(RenderedPages::Find(*cache, "k", data, t0)), "<html>big</html>");

  // A failed render is handed on, and nothing is kept of it.
  const auto broken = Data("broken");
  cache->Set("b", broken);
  auto failed =
      pages.Get(*cache, "b", broken, t0, []() -> platform::Result<RenderedPages::Rendered> {
        return platform::Fail(platform::Error("template: broken"));
      });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Text(), "template: broken");
  EXPECT_EQ(RenderedPages::Find(*cache, "b", broken, t0), nullptr);
}

// Once a kept render is older than a second, one request renders the page anew; those that come
// meanwhile take the older render at once rather than wait (only the clock differs). A failed
// renewal leaves the next request free to try again.
TEST(RenderedPages, RequestsDuringARenewalTakeTheRenderBeforeIt) {
  RenderedPages pages;
  const auto cache = MakeStore();
  const auto data = Data("a");
  cache->Set("k", data);
  const Clock::time_point t0 = Clock::now();
  RenderedPages::Keep(*cache, "k", data, "<html>old</html>", std::string(kHtml), t0);
  const Clock::time_point later = t0 + RenderedPages::kFreshFor;

  // One promise reports that the renewal is inside its render, the other lets it finish. The
  // second request starts only after the first signal, so it surely falls within the renewal.
  std::promise<void> started, release;
  auto renewal = std::async(std::launch::async, [&] {
    return pages.Get(*cache, "k", data, later, [&]() -> platform::Result<RenderedPages::Rendered> {
      started.set_value();
      release.get_future().wait();
      return RenderedPages::Rendered{"<html>new</html>", std::string(kHtml)};
    });
  });
  started.get_future().wait();
  std::atomic<int> others{0};
  auto meanwhile = std::async(std::launch::async, [&] {
    return pages.Get(*cache, "k", data, later, [&]() -> platform::Result<RenderedPages::Rendered> {
      ++others;
      return RenderedPages::Rendered{"<html>other</html>", std::string(kHtml)};
    });
  });
  // The renewal is still held here, so a request that waited for it could not be ready. The result
  // is only noted, because the release must come before any check or the futures could not finish.
  const bool waited = meanwhile.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
  release.set_value();
  EXPECT_FALSE(waited) << "a request during the renewal waited for it";
  EXPECT_EQ(BodyOf(meanwhile.get().value_or(nullptr)), "<html>old</html>");
  // The second request neither waited nor rendered; it was given the stale page as it was.
  EXPECT_EQ(others, 0);
  EXPECT_EQ(BodyOf(renewal.get().value_or(nullptr)), "<html>new</html>");
  EXPECT_EQ(BodyOf(RenderedPages::Find(*cache, "k", data, later)), "<html>new</html>");

  const Clock::time_point latest = later + RenderedPages::kFreshFor;
  // By this time the new render is stale as well. The request that does the renewal gets the error
  // itself, not the older page.
  auto failed =
      pages.Get(*cache, "k", data, latest, []() -> platform::Result<RenderedPages::Rendered> {
        return platform::Fail(platform::Error("template: broken"));
      });
  ASSERT_FALSE(failed.has_value());
  // Same time and key as the failure: if the failed renewal still counted as running, this request
  // would be given the older render instead of making its own.
  auto retried =
      pages.Get(*cache, "k", data, latest, []() -> platform::Result<RenderedPages::Rendered> {
        return RenderedPages::Rendered{"<html>again</html>", std::string(kHtml)};
      });
  EXPECT_EQ(BodyOf(retried.value_or(nullptr)), "<html>again</html>");
}

}  // namespace
}  // namespace blog::cache
