/*
 * Tests a store of rendered pages that are found by key, by the page data object they were made
 * from, and by age. Keep stores a render, Find returns it or null, and Get renders on a miss while
 * overlapping callers share the result. Times are passed in as offsets from `t0`, so freshness is
 * tested without waiting.
 */
#include "internal/services/handler/rendered_pages.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace blog::handler {
namespace {

using Clock = RenderedPages::Clock;
constexpr std::string_view kHtml = "text/html; charset=utf-8";

// Each call makes a separate object, even for an equal title. The tests rely on this, since a
// render belongs to one object and not to equal content.
std::shared_ptr<const platform::Value> Data(std::string_view title) {
  return std::make_shared<const platform::Value>(platform::Value::Map{{"pageTitle", title}});
}

// A miss becomes "(none)", so a comparison fails with readable text instead of dereferencing null.
std::string BodyOf(const RenderedPages::Page& page) { return page ? page->Bytes() : "(none)"; }

TEST(RenderedPages, ReusesARenderOfTheSamePageDataWhileFresh) {
  RenderedPages pages;
  const auto data = Data("a");
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(pages.Find("k", data, t0), nullptr);

  pages.Keep("k", data, "<html>a</html>", std::string(kHtml), t0);
  // One millisecond before the limit is still fresh; at exactly kFreshFor, checked below, the
  // render is stale.
  auto page = pages.Find("k", data, t0 + RenderedPages::kFreshFor - std::chrono::milliseconds(1));
  EXPECT_EQ(BodyOf(page), "<html>a</html>");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ContentType(), kHtml);

  EXPECT_EQ(pages.Find("k", data, t0 + RenderedPages::kFreshFor), nullptr) << "stale render";
  EXPECT_EQ(pages.Find("other", data, t0), nullptr);
}

TEST(RenderedPages, NeverOutlivesThePageDataItCameFrom) {
  RenderedPages pages;
  const Clock::time_point t0 = Clock::now();
  auto before = Data("before flush");
  pages.Keep("k", before, "old", std::string(kHtml), t0);

  // A flush and a rebuild give new page data under the same key.
  const auto after = Data("after flush");
  // The key and the time would both match, so only the different data object causes the miss.
  EXPECT_EQ(pages.Find("k", after, t0), nullptr);

  // Once the old object is gone, even one that happens to take its address does not match.
  before.reset();
  // The title equals the old one, so this also shows that equal content does not bring the old
  // render back.
  EXPECT_EQ(pages.Find("k", Data("before flush"), t0), nullptr);

  pages.Keep("k", after, "new", std::string(kHtml), t0);
  EXPECT_EQ(BodyOf(pages.Find("k", after, t0)), "new");
}

TEST(RenderedPages, ARenderWithTheSameBytesKeepsTheRepresentationAndItsCompressedForms) {
  RenderedPages pages;
  const auto data = Data("a");
  const Clock::time_point t0 = Clock::now();
  const std::string body(4096, 'x');
  auto first = pages.Keep("k", data, body, std::string(kHtml), t0);
  auto gzip = first->Encoded(platform::compress::Encoding::kGzip);

  // By this time the first render is stale, as when a page is rendered again after expiry. Equal
  // bytes must still give back the same object, so that its gzip form is not made twice.
  auto same = pages.Keep("k", data, body, std::string(kHtml), t0 + RenderedPages::kFreshFor);
  EXPECT_EQ(same, first);
  EXPECT_EQ(same->Encoded(platform::compress::Encoding::kGzip), gzip) << "compressed again";

  auto changed = pages.Keep("k", data, body + "y", std::string(kHtml), t0);
  EXPECT_NE(changed, first);
  EXPECT_NE(changed->ETag(platform::compress::Encoding::kIdentity),
            first->ETag(platform::compress::Encoding::kIdentity));
  // The bytes equal those of `changed`; only the media type differs.
  EXPECT_NE(pages.Keep("k", data, body + "y", "application/xml", t0), changed)
      << "another media type is another representation";
}

TEST(RenderedPages, StartsAfreshAtTheBound) {
  RenderedPages pages;
  const Clock::time_point t0 = Clock::now();
  const auto data = Data("p");
  // Fills the store to exactly kMaxPages entries, and "k0" is still found. The next new key goes
  // over the bound: "k0" is gone, but the new page is kept.
  for (std::size_t i = 0; i < RenderedPages::kMaxPages; ++i) {
    pages.Keep("k" + std::to_string(i), data, "x", std::string(kHtml), t0);
  }
  ASSERT_NE(pages.Find("k0", data, t0), nullptr);
  pages.Keep("one more", data, "y", std::string(kHtml), t0);
  EXPECT_EQ(pages.Find("k0", data, t0), nullptr);
  EXPECT_NE(pages.Find("one more", data, t0), nullptr);
}

TEST(RenderedPages, OverlappingRequestsForOnePageShareOneRender) {
  RenderedPages pages;
  const auto data = Data("big");
  const Clock::time_point t0 = Clock::now();
  constexpr int kRequests = 8;
  std::atomic<int> renders{0};
  std::atomic<int> arrived{0};
  auto render = [&]() -> platform::Result<RenderedPages::Rendered> {
    ++renders;
    // The others come while this render runs (or find it done and fresh).
    for (int i = 0; i < 500 && arrived < kRequests; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // `arrived` is raised just before Get is called, so this pause gives the last threads time to
    // get inside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return RenderedPages::Rendered{"<html>big</html>", std::string(kHtml)};
  };
  std::vector<RenderedPages::Outcome> outcomes(kRequests);
  {
    // The jthreads join when this block ends, so `outcomes` is complete before it is read. Each
    // thread writes only its own slot, so no lock is needed.
    std::vector<std::jthread> requests;
    for (int i = 0; i < kRequests; ++i) {
      requests.emplace_back([&, i] {
        ++arrived;
        outcomes[i] = pages.Get("k", data, t0, render);
      });
    }
  }
  EXPECT_EQ(renders, 1);
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, *outcomes[0]) << "one representation for all";
  }
  EXPECT_EQ(BodyOf(pages.Find("k", data, t0)), "<html>big</html>");

  // A failed render is handed on, and nothing is kept of it.
  const auto broken = Data("broken");
  auto failed = pages.Get("b", broken, t0, []() -> platform::Result<RenderedPages::Rendered> {
    return platform::Fail(platform::Error("template: broken"));
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Text(), "template: broken");
  EXPECT_EQ(pages.Find("b", broken, t0), nullptr);
}

}  // namespace
}  // namespace blog::handler
