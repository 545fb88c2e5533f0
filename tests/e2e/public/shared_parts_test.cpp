#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/public/site.hpp"

namespace {

using e2e::Contains;
using e2e::Get;
using test_support::HttpReply;

std::string_view Sidebar(std::string_view html) {
  const auto from = html.find("<aside");
  const auto to = html.find("</aside>");
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return {};
  return html.substr(from, to - from);
}

class SharedParts : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  int Start(std::optional<test_support::App>& app, std::string_view sharedParts) {
    const int port = test_support::FreePort();
    test_support::AppOptions options;
    options.config = e2e::SiteConfig(port, db_->Settings());
    options.config.push_back("CACHE_SHARED_PARTS=" + std::string(sharedParts));
    options.config.push_back("SITE_URL=http://blog.test");
    EXPECT_TRUE(e2e::StartSite(app, options));
    return port;
  }

  // Articles a1 (oldest) to a`count`, a1 linked to the tag "used"; returns the id of a1.
  std::int64_t Seed(int count) {
    std::int64_t first = 0;
    for (int i = 1; i <= count; ++i) {
      const auto id = e2e::InsertArticle(
          *db_, {.url = "a" + std::to_string(i),
                 .title = "Статья " + std::to_string(i),
                 .publish = "2021-0" + std::to_string(i) + "-10 12:00:00",
                 .text = "<p>Текст</p><pre><code class=\"language-cpp\">int x = 1;</code></pre>"});
      if (i == 1) first = id;
    }
    e2e::Link(*db_, first, e2e::InsertTag(*db_, "used", "Занятый"));
    return first;
  }

  std::unique_ptr<test_support::TestDatabase> db_;
};

TEST_F(SharedParts, PagesComeOutByteForByteAsWithout) {
  Seed(5);
  const auto draft = e2e::InsertArticle(
      *db_,
      {.url = "draft", .title = "Черновик", .publish = "2030-01-01 00:00:00", .active = false});
  e2e::Link(*db_, draft, e2e::InsertTag(*db_, "draft-only", "ТолькоЧерновик"));
  std::optional<test_support::App> plain, shared;
  const int plainPort = Start(plain, "off");
  const int sharedPort = Start(shared, "on");
  ASSERT_FALSE(HasFailure());

  // Misses that build the parts, misses that find them, and hits of pages built with them.
  for (const char* target :
       {"/article/a1", "/article/A1", "/article/a5", "/article/a3", "/article/a1", "/", "/tag/used",
        "/sitemap.xml", "/feed.xml", "/tag/used/feed.xml"}) {
    SCOPED_TRACE(target);
    const HttpReply want = Get(plainPort, target);
    const HttpReply got = Get(sharedPort, target);
    EXPECT_EQ(want.status, 200);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.body, want.body);
    EXPECT_EQ(got.Header("ETag"), want.Header("ETag"));
  }
}

// The parts are read once: a later page shows them as first read, even when the rows changed
// behind the server's back, until an admin write empties the cache and them with it. The
// article's own tags are one of them, shared by the spellings of its slug.
TEST_F(SharedParts, ReadOnceAndDroppedByTheNextFlush) {
  const std::int64_t first = Seed(3);
  std::optional<test_support::App> app;
  const int port = Start(app, "on");
  ASSERT_FALSE(HasFailure());
  const HttpReply before = Get(port, "/article/a1");
  EXPECT_TRUE(Contains(Sidebar(before.body), "/article/a3")) << before.body;

  const auto newest =
      e2e::InsertArticle(*db_, {.url = "a4", .title = "Новая", .publish = "2022-01-01 00:00:00"});
  const auto fresh = e2e::InsertTag(*db_, "fresh", "Свежий");
  e2e::Link(*db_, newest, fresh);
  e2e::Link(*db_, first, fresh);
  for (const char* target : {"/article/A1", "/article/a2"}) {
    const HttpReply r = Get(port, target);
    EXPECT_EQ(r.status, 200) << target;
    EXPECT_FALSE(Contains(r.body, "/article/a4")) << target;
    EXPECT_FALSE(Contains(r.body, "/tag/fresh")) << target;
  }
  const HttpReply unseen = Get(port, "/article/a4");
  EXPECT_EQ(unseen.status, 200);
  EXPECT_FALSE(Contains(Sidebar(unseen.body), "/article/a4")) << unseen.body;

  ASSERT_NO_FATAL_FAILURE(e2e::FlushThroughAdmin(port, "x"));
  const HttpReply after = Get(port, "/article/A1");
  const std::string_view sidebar = Sidebar(after.body);
  EXPECT_TRUE(Contains(sidebar, "/article/a4")) << sidebar;
  EXPECT_TRUE(Contains(sidebar, "/tag/fresh")) << sidebar;
  EXPECT_FALSE(Contains(sidebar, "/article/a1")) << sidebar;
  const std::string_view own = std::string_view(after.body).substr(0, after.body.find("<aside"));
  EXPECT_TRUE(Contains(own, "/tag/fresh")) << own;
}

}  // namespace
