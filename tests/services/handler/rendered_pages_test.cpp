#include "internal/services/handler/rendered_pages.hpp"

#include <gtest/gtest.h>

namespace blog::handler {
namespace {

using Clock = RenderedPages::Clock;

std::shared_ptr<const platform::Value> Page(std::string_view title) {
  return std::make_shared<const platform::Value>(platform::Value::Map{{"pageTitle", title}});
}

TEST(RenderedPages, ReusesARenderOfTheSamePageDataWhileFresh) {
  RenderedPages pages;
  const auto data = Page("a");
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(pages.Find("k", data, t0), nullptr);

  pages.Keep("k", data, "<html>a</html>", t0);
  auto body = pages.Find("k", data, t0 + RenderedPages::kFreshFor - std::chrono::milliseconds(1));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(*body, "<html>a</html>");

  EXPECT_EQ(pages.Find("k", data, t0 + RenderedPages::kFreshFor), nullptr) << "stale render";
  EXPECT_EQ(pages.Find("other", data, t0), nullptr);
}

TEST(RenderedPages, NeverOutlivesThePageDataItCameFrom) {
  RenderedPages pages;
  const Clock::time_point t0 = Clock::now();
  auto before = Page("before flush");
  pages.Keep("k", before, "old", t0);

  // A flush and a rebuild give new page data under the same key.
  const auto after = Page("after flush");
  EXPECT_EQ(pages.Find("k", after, t0), nullptr);

  // Once the old object is gone, even one that happens to take its address does not match.
  before.reset();
  EXPECT_EQ(pages.Find("k", Page("before flush"), t0), nullptr);

  pages.Keep("k", after, "new", t0);
  ASSERT_NE(pages.Find("k", after, t0), nullptr);
  EXPECT_EQ(*pages.Find("k", after, t0), "new");
}

TEST(RenderedPages, StartsAfreshAtTheBound) {
  RenderedPages pages;
  const Clock::time_point t0 = Clock::now();
  const auto data = Page("p");
  for (std::size_t i = 0; i < RenderedPages::kMaxPages; ++i) {
    pages.Keep("k" + std::to_string(i), data, "x", t0);
  }
  ASSERT_NE(pages.Find("k0", data, t0), nullptr);
  pages.Keep("one more", data, "y", t0);
  EXPECT_EQ(pages.Find("k0", data, t0), nullptr);
  EXPECT_NE(pages.Find("one more", data, t0), nullptr);
}

}  // namespace
}  // namespace blog::handler
