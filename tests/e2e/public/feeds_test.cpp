// The feeds, the sitemap and robots.txt, read the way feed readers and crawlers read them.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/public/site.hpp"

namespace {

using e2e::Get;
using nlohmann::json;

constexpr std::string_view kBase = "http://blog.example.test";

// The reply's body as feedparser ("feed") or the XML parser ("sitemap") reads it.
json ReadXml(std::string_view kind, const std::string& body) {
  // mkstemp overwrites the X characters in place, so this must be a writable array, and afterwards
  // it holds the real file name.
  char path[] = "/tmp/blog-feed-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    // The function returns a value, so a fatal assertion cannot be used here. The failure is
    // recorded and the caller gets a null JSON value.
    ADD_FAILURE() << "mkstemp";
    return {};
  }
  // The descriptor only served to create the file. The temporary stream on the next line reopens
  // it by name and is destroyed at the end of that statement, which flushes the body before the
  // script reads it.
  close(fd);
  std::ofstream(path, std::ios::binary) << body;
  // The script path is relative, so the tests must run from the directory that contains "tests".
  // The kind goes into the shell command unquoted and must stay a plain word.
  const std::string command =
      "/usr/bin/python3 tests/e2e/public/read_xml.py " + std::string(kind) + " " + path;
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    // Reads until fread returns 0; the output can be longer than one buffer and arrive in several
    // pieces.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose gives the exit status of the command, so a script that fails is reported here even if
    // it printed something.
    EXPECT_EQ(pclose(p), 0) << command;
  }
  std::remove(path);
  // With exceptions turned off, bad output gives a discarded value instead of a throw, and the
  // check below can print the raw text.
  json parsed = json::parse(out, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << out;
  return parsed;
}

// Tests fill the database before Start and read over HTTP afterwards. app_ is declared after db_
// so that it is destroyed first.
class Feeds : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  void Start(const std::vector<std::string>& extra) {
    port_ = test_support::FreePort();
    test_support::AppOptions options;
    options.config = e2e::SiteConfig(port_, db_->Settings());
    e2e::Append(options.config, extra);
    ASSERT_TRUE(e2e::StartSite(app_, options));
  }

  std::unique_ptr<test_support::TestDatabase> db_;
  std::optional<test_support::App> app_;
  int port_ = 0;
};

TEST_F(Feeds, MainFeedHoldsTheTwentyNewestActiveArticles) {
  const auto cpp = e2e::InsertTag(*db_, "cpp", "C++");
  const auto db = e2e::InsertTag(*db_, "db", "Базы данных");
  // Twenty-two dated articles and the hostile one below make 23 active ones, three more than the
  // feed holds, so the limit is really exercised. The day is zero-padded to keep the date valid.
  for (int i = 1; i <= 22; ++i) {
    const std::string day = (i < 10 ? "0" : "") + std::to_string(i);
    const auto id = e2e::InsertArticle(*db_, {.url = "post-" + std::to_string(i),
                                              .title = "Статья №" + std::to_string(i),
                                              .publish = "2021-03-" + day + " 10:20:30",
                                              .preview = "Анонс " + std::to_string(i)});
    e2e::Link(*db_, id, cpp);
  }
  // The draft has the latest date of all, so it would lead the feed if the active flag were
  // ignored.
  e2e::InsertArticle(
      *db_,
      {.url = "draft", .title = "Черновик", .publish = "2030-01-01 00:00:00", .active = false});
  // Control characters and a non-character that XML cannot carry.
  const auto hostile =
      e2e::InsertArticle(*db_, {.url = "hostile",
                                .title = "Враждебный\x01 заголовок\x0B <b>&",
                                .publish = "2021-03-23 00:00:00",
                                .text = "<p>Код: <code>a &lt; b</code>\x02</p>\xEF\xBF\xBE",
                                .preview = "Анонс\x1F"});
  e2e::Link(*db_, hostile, cpp);
  e2e::Link(*db_, hostile, db);
  Start({"SITE_URL=" + std::string(kBase), "SITE_AUTHOR=Иван Петров"});

  auto reply = Get(port_, "/feed.xml");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.Header("Content-Type"), "application/atom+xml; charset=utf-8");
  json feed = ReadXml("feed", reply.body);
  EXPECT_FALSE(feed["bozo"]) << feed["bozo_exception"];
  EXPECT_EQ(feed["version"], "atom10");
  EXPECT_EQ(feed["title"], e2e::kSiteTitle);
  EXPECT_EQ(feed["author"], "Иван Петров");
  // The feed's own date is that of its newest entry, the hostile article.
  EXPECT_EQ(feed["updated"], "2021-03-23T00:00:00Z");
  EXPECT_EQ(feed["links"]["self"], std::string(kBase) + "/feed.xml");
  EXPECT_EQ(feed["links"]["alternate"], std::string(kBase) + "/");

  const json& entries = feed["entries"];
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries[0]["title"], "Враждебный заголовок <b>&");
  // The control character U+0002 is dropped, while the non-character U+FFFE (EF BF BE) turns into
  // the replacement character U+FFFD (EF BF BD). The markup itself must survive the trip through
  // XML unchanged.
  EXPECT_EQ(entries[0]["content"], "<p>Код: <code>a &lt; b</code></p>\xEF\xBF\xBD");
  EXPECT_EQ(entries[0]["summary"], "Анонс");
  EXPECT_EQ(entries[0]["tags"], (json{"C++", "Базы данных"}));
  EXPECT_EQ(entries[0]["link"], std::string(kBase) + "/article/hostile");
  EXPECT_EQ(entries[1]["title"], "Статья №22");
  EXPECT_EQ(entries[1]["published"], "2021-03-22T10:20:30Z");
  EXPECT_EQ(entries[1]["updated"], "2021-03-22T10:20:30Z");
  // Entry 0 is the hostile article and entry n after it is article 23 - n, so the last one, entry
  // 19, is article 4. Articles 1 to 3 fall off the end.
  EXPECT_EQ(entries[19]["title"], "Статья №4");
  std::set<std::string> ids;
  for (const json& e : entries) {
    EXPECT_NE(e["title"], "Черновик");
    EXPECT_TRUE(e["published"].is_string()) << e;
    ids.insert(e["id"].get<std::string>());
  }
  // A set drops repeats, so 20 ids out of 20 entries proves that no two are equal.
  EXPECT_EQ(ids.size(), 20u) << "ids are distinct";

  // Cached like the pages: a row written behind the server's back shows after an admin write.
  e2e::InsertArticle(*db_, {.url = "fresh", .title = "Свежая", .publish = "2022-01-01 00:00:00"});
  EXPECT_EQ(ReadXml("feed", Get(port_, "/feed.xml").body)["entries"][0]["title"],
            "Враждебный заголовок <b>&");
  // Until this admin write the feed must still show the old first entry; after it, the row
  // inserted directly into the database comes first.
  e2e::FlushThroughAdmin(port_, "flush");
  EXPECT_EQ(ReadXml("feed", Get(port_, "/feed.xml").body)["entries"][0]["title"], "Свежая");
}

// Three tags separate the cases: "cpp" has an active article, "idle" only a draft and "empty"
// nothing at all. The untagged article must not leak into the feed of "cpp".
TEST_F(Feeds, TagFeedIsFoundOnlyForATagWithActiveArticles) {
  const auto cpp = e2e::InsertTag(*db_, "cpp", "C++");
  const auto idle = e2e::InsertTag(*db_, "idle", "Черновики");
  e2e::InsertTag(*db_, "empty", "Пусто");
  const auto one = e2e::InsertArticle(*db_, {.url = "one", .title = "Одна"});
  e2e::InsertArticle(*db_, {.url = "other", .title = "Другая"});
  const auto draft = e2e::InsertArticle(*db_, {.url = "draft", .title = "Черн", .active = false});
  e2e::Link(*db_, one, cpp);
  e2e::Link(*db_, draft, idle);
  Start({"SITE_URL=" + std::string(kBase)});

  // The path is asked for in mixed case on purpose; the links inside the feed must still use the
  // lower-case form.
  auto reply = Get(port_, "/TAG/cpp/feed.xml");
  ASSERT_EQ(reply.status, 200) << reply.body;
  json feed = ReadXml("feed", reply.body);
  EXPECT_FALSE(feed["bozo"]) << feed["bozo_exception"];
  EXPECT_EQ(feed["links"]["self"], std::string(kBase) + "/tag/cpp/feed.xml");
  EXPECT_EQ(feed["links"]["alternate"], std::string(kBase) + "/tag/cpp");
  ASSERT_EQ(feed["entries"].size(), 1u);
  EXPECT_EQ(feed["entries"][0]["title"], "Одна");

  // Besides the tags without active articles, the list has an unknown tag, a percent-encoded name
  // with markup characters (c++<x>) and a path that goes on after the feed's name. All get the
  // ordinary HTML 404 page, not an empty feed.
  for (const char* target : {"/tag/idle/feed.xml", "/tag/empty/feed.xml", "/tag/nope/feed.xml",
                             "/tag/c%2B%2B%3Cx%3E/feed.xml", "/tag/cpp/feed.xml/x"}) {
    auto missing = Get(port_, target);
    EXPECT_EQ(missing.status, 404) << target;
    EXPECT_EQ(missing.Header("Content-Type"), "text/html; charset=utf-8") << target;
  }
}

TEST_F(Feeds, SitemapAndRobotsName) {
  const auto cpp = e2e::InsertTag(*db_, "cpp", "C++");
  e2e::InsertTag(*db_, "unused", "Без статей");
  const auto one =
      e2e::InsertArticle(*db_, {.url = "one", .title = "Одна", .publish = "2021-03-05 10:00:00"});
  e2e::InsertArticle(*db_, {.url = "two words", .title = "Две", .publish = "2021-02-01 00:00:00"});
  e2e::InsertArticle(*db_, {.url = "draft", .title = "Черн", .active = false});
  e2e::Link(*db_, one, cpp);
  // The base address has a port here, which must be kept in each generated link.
  Start({"SITE_URL=" + std::string(kBase) + ":8080"});
  const std::string base = std::string(kBase) + ":8080";

  auto reply = Get(port_, "/sitemap.xml");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.Header("Content-Type"), "application/xml; charset=utf-8");
  // The whole list is compared, order included: main page, articles from the newest, then tags.
  // The main page takes the date of the newest article, the blank in "two words" becomes %20, and
  // a tag has no date. The draft and the tag without articles must be absent. The outer
  // parentheses keep the macro from splitting the argument at the commas inside the braces.
  EXPECT_EQ(ReadXml("sitemap", reply.body),
            (json{{{"loc", base + "/"}, {"lastmod", "2021-03-05T10:00:00Z"}},
                  {{"loc", base + "/article/one"}, {"lastmod", "2021-03-05T10:00:00Z"}},
                  {{"loc", base + "/article/two%20words"}, {"lastmod", "2021-02-01T00:00:00Z"}},
                  {{"loc", base + "/tag/cpp"}, {"lastmod", nullptr}}}));

  auto robots = Get(port_, "/robots.txt");
  EXPECT_EQ(robots.status, 200);
  EXPECT_EQ(robots.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(robots.body, "User-agent: *\nDisallow: /admin\nSitemap: " + base + "/sitemap.xml\n");
}

// The article and its tag exist, so the 404 replies can only come from the missing SITE_URL and
// not from a lack of content.
TEST_F(Feeds, WithoutABaseAddressThereAreNoFeedsAndNoSitemap) {
  e2e::Link(*db_, e2e::InsertArticle(*db_, {.url = "one", .title = "Одна"}),
            e2e::InsertTag(*db_, "cpp", "C++"));
  Start({});
  for (const char* target : {"/feed.xml", "/tag/cpp/feed.xml", "/sitemap.xml"}) {
    EXPECT_EQ(Get(port_, target).status, 404) << target;
  }
  auto robots = Get(port_, "/robots.txt");
  EXPECT_EQ(robots.status, 200);
  // robots.txt itself is still served, but without the Sitemap line, which needs an absolute
  // address.
  EXPECT_EQ(robots.body, "User-agent: *\nDisallow: /admin\n");
}

}  // namespace
