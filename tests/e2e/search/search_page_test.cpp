/*
 * Drives the search page of a running server over HTTP and reads the returned HTML, with a fresh
 * test database for each test. Most tests insert rows straight into the database, start the
 * server, wait for its log to say the index is built, and only then search. Rows inserted behind
 * the server's back are picked up at start-up, so a test that adds more has to stop and start it
 * again. Articles posted through the admin forms are expected in the index as soon as the reply
 * arrives. Queries are mostly Russian, and word forms differ on purpose between query and text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "tests/e2e/public/site.hpp"

namespace {

using e2e::ArticleRow;
using e2e::Contains;
using e2e::Get;
using test_support::HttpReply;

// Expected when a query matches nothing, and expected to be absent when no query was given at all.
constexpr std::string_view kNothing = "Ничего не найдено";

// The article slugs of the result list, in page order.
std::vector<std::string> Results(const std::string& html) {
  // Anchored to the title of a result, so article links elsewhere on the page are not counted. The
  // capture stops at the closing quote and yields the bare slug.
  static const std::regex kLink(R"re(class="search-result__title"><a href="/article/([^"]+)")re");
  std::vector<std::string> slugs;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), kLink);
       it != std::sregex_iterator(); ++it) {
    slugs.push_back((*it)[1]);
  }
  return slugs;
}

// Escapes each byte, even plain letters, so no character needs a special case: "a" becomes %61 and
// "э", two bytes in UTF-8, becomes %D1%8D.
std::string Encoded(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned because Cyrillic ones are above 127; as negative chars they
  // would index outside kHex.
  for (unsigned char c : s) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

std::string Search(std::string_view query) { return "/search?q=" + Encoded(query); }

// SetUp opens only the database. The server waits for Start, which leaves room to insert rows
// before indexing begins.
class SearchPage : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  // May be called again after app_->Stop() to restart over the same database. Each call takes a
  // new port, and Page follows because it reads port_.
  void Start(const std::vector<std::string>& extra = {}) {
    port_ = test_support::FreePort();
    test_support::AppOptions options;
    options.config = e2e::SiteConfig(port_, db_->Settings());
    e2e::Append(options.config, extra);
    ASSERT_TRUE(e2e::StartSite(app_, options));
  }

  // Waits, a bounded time, until the start-up indexing has logged `line`: by default that the
  // instance's own index (fresh in each tree the test starts) has been built.
  void WaitIndexed(std::string_view line = "rebuilt from the database") {
    for (int i = 0; i < 1200; ++i) {  // 30 s: a loaded machine is slow
      if (Contains(app_->Stderr(), line)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "no indexing line; stderr:\n" << app_->Stderr();
  }

  HttpReply Page(std::string_view target) { return Get(port_, target); }

  std::unique_ptr<test_support::TestDatabase> db_;
  std::optional<test_support::App> app_;
  int port_ = 0;
};

TEST_F(SearchPage, StartUpIndexesArticlesWithoutARowAndARestartAddsNewOnes) {
  e2e::InsertArticle(*db_, {.url = "cache", .title = "Кэширование", .text = "<p>Про пул.</p>"});
  e2e::InsertArticle(*db_, {.url = "hidden", .title = "Кэш", .active = false});
  Start();
  // Both articles are counted, the inactive one too, though the search below returns only the
  // active one.
  WaitIndexed("search index: 2 articles");
  WaitIndexed();
  EXPECT_EQ(Results(Page(Search("кэша")).body), std::vector<std::string>{"cache"});

  app_->Stop();
  // Written to the database while the server is down, so only the next start-up can index it. The
  // log must then say 1, not 3: articles that already have a row are left alone.
  e2e::InsertArticle(*db_, {.url = "pool", .title = "Пул соединений"});
  Start();
  WaitIndexed("search index: 1 articles");
  WaitIndexed();
  // "pool" has the word in its title and "cache" in its text, and the title match comes first.
  EXPECT_EQ(Results(Page(Search("пул")).body), (std::vector<std::string>{"pool", "cache"}));
}

TEST_F(SearchPage, ResultsCarryDateTagsAndMarkedSnippetAndTheCountInRussian) {
  const auto id = e2e::InsertArticle(
      *db_, {.url = "cache", .title = "Кэш", .text = "<p>Сбросить <b>кэш</b> & <i>базу</i>.</p>"});
  const auto tag = e2e::InsertTag(*db_, "web", "Веб");
  e2e::Link(*db_, id, tag);
  Start();
  WaitIndexed();

  const HttpReply r = Page(Search("кэша"));
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(Contains(r.body, "Найдена 1 статья")) << r.body;
  EXPECT_TRUE(Contains(r.body, "5 марта 2021"));
  EXPECT_TRUE(Contains(r.body, "href=\"/tag/web\">Веб</a>"));
  // The query was "кэша" but the text's own form "кэш" is marked. The article's <b> and <i> are
  // gone, and its bare ampersand comes out escaped.
  EXPECT_TRUE(Contains(r.body, "Сбросить <mark>кэш</mark> &amp; базу")) << r.body;
  EXPECT_TRUE(Contains(r.body, "value=\"кэша\"")) << "the query is echoed into the form";

  // With four more articles the counts 1, 5 and 4 cover the three Russian plural forms. "Ещё кэш"
  // leaves out the first article, which lacks "ещё", and so finds 4.
  for (int i = 0; i < 4; ++i) {
    e2e::InsertArticle(*db_, {.url = "more" + std::to_string(i), .title = "Ещё кэш"});
  }
  app_->Stop();
  Start();
  WaitIndexed();
  EXPECT_TRUE(Contains(Page(Search("кэш")).body, "Найдено 5 статей"));
  EXPECT_TRUE(Contains(Page(Search("ещё кэш")).body, "Найдено 4 статьи"));
}

TEST_F(SearchPage, HostileQueriesAnswerAPageWithInertText) {
  e2e::InsertArticle(*db_, {.url = "a", .title = "Статья"});
  Start();
  // Markup, quotes, lone operators and SQL fragments: none of them matches the one article, so
  // each must give an ordinary page that finds nothing.
  for (const char* query : {"<script>alert(1)</script>", "\"", "+-*", "' OR 1=1 --",
                            "@a* (b) ~c \"d e\"", "\"><img src=x onerror=alert(1)>"}) {
    const HttpReply r = Page(Search(query));
    EXPECT_EQ(r.status, 200) << query;
    EXPECT_TRUE(Contains(r.body, kNothing)) << query;
    EXPECT_FALSE(Contains(r.body, "<script>alert")) << r.body;
    EXPECT_FALSE(Contains(r.body, "<img src=x")) << r.body;
  }
  // The query is not dropped but echoed into the form field in escaped form.
  EXPECT_TRUE(Contains(Page(Search("<script>")).body, "value=\"&lt;script&gt;\""));

  // As long a query as a request head carries (a 10,000-character one exceeds the head's
  // 4096 bytes and is refused before any page): cut to 200 characters, and said so.
  std::string words;
  // 1000 times 3 bytes is 3000, which still fits in the request head, and each plus sign stands
  // for a space.
  for (int i = 0; i < 1000; ++i) words += "ab+";
  const HttpReply longOne = Page("/search?q=" + words);
  EXPECT_EQ(longOne.status, 200);
  EXPECT_TRUE(Contains(longOne.body, "учтены первые 10 слов и 200 символов")) << longOne.body;
  std::string echoed;
  // 67 times "ab " is 201 characters. Cutting to 200 removes the last space, so the echoed value
  // ends in "ab".
  for (int i = 0; i < 67; ++i) echoed += "ab ";
  echoed.resize(200);
  EXPECT_TRUE(Contains(longOne.body, "value=\"" + echoed + "\"")) << "the query as it is used";
}

TEST_F(SearchPage, EmptyQueryShowsTheFormAndEveryPublicPageHasTheField) {
  e2e::InsertArticle(*db_, {.url = "a", .title = "Статья"});
  Start();
  // No parameter, an empty one, and one of spaces alone are all treated as no query.
  for (const char* target : {"/search", "/search?q=", "/search?q=+%20"}) {
    const HttpReply r = Page(target);
    EXPECT_EQ(r.status, 200) << target;
    EXPECT_TRUE(Contains(r.body, "id=\"search-query\"")) << target;
    EXPECT_FALSE(Contains(r.body, kNothing)) << target;
  }
  // The last target is a page that does not exist: the error page carries the search field too.
  for (const char* target : {"/", "/article/a", "/search", "/no-such-page"}) {
    const std::string body = Page(target).body;
    EXPECT_TRUE(Contains(body, "<form class=\"site-search\" role=\"search\" action=\"/search\""))
        << target;
    EXPECT_TRUE(Contains(body, "<label class=\"visually-hidden\" for=\"site-search-query\">"))
        << target;
  }
}

TEST_F(SearchPage, PagesOfTenWithThePagedPageRules) {
  for (int i = 0; i < 12; ++i) {
    char published[32];
    // Article a0 is dated 1 March and a11 12 March. The titles are all the same, so only the date
    // can decide the order.
    std::snprintf(published, sizeof published, "2021-03-%02d 00:00:00", i + 1);
    e2e::InsertArticle(*db_,
                       {.url = "a" + std::to_string(i), .title = "Индекс", .publish = published});
  }
  Start();
  WaitIndexed();

  const HttpReply first = Page("/search?q=индекс");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(Results(first.body).size(), 10u);
  EXPECT_EQ(Results(first.body).front(), "a11") << "ties go newest first";
  EXPECT_TRUE(
      Contains(first.body,
               "rel=\"next\" href=\"/search?q=%D0%B8%D0%BD%D0%B4%D0%B5%D0%BA%D1%81&amp;page=2\""))
      << first.body;
  EXPECT_FALSE(Contains(first.body, "rel=\"prev\""));

  const HttpReply second = Page("/search?q=индекс&page=2");
  ASSERT_EQ(second.status, 200);
  // 12 articles at 10 a page leave the two oldest for page 2.
  EXPECT_EQ(Results(second.body), (std::vector<std::string>{"a1", "a0"}));
  // The link back has no page parameter, and asking for page=1 redirects to that same address, so
  // the first page has a single URL.
  EXPECT_TRUE(
      Contains(second.body, "rel=\"prev\" href=\"/search?q=%D0%B8%D0%BD%D0%B4%D0%B5%D0%BA%D1%81\""))
      << second.body;

  const HttpReply one = Page("/search?q=индекс&page=1");
  EXPECT_EQ(one.status, 302);
  EXPECT_EQ(one.Header("Location"), "/search?q=%D0%B8%D0%BD%D0%B4%D0%B5%D0%BA%D1%81");

  // Twelve articles fill two pages, so 3 is past the end. The rest are zero, negative, not a
  // number, empty, too big for 64 bits, a second page of no results, and a page without a query.
  for (const char* target : {"/search?q=индекс&page=3", "/search?q=индекс&page=0",
                             "/search?q=индекс&page=-1", "/search?q=индекс&page=x",
                             "/search?q=индекс&page=", "/search?q=индекс&page=99999999999999999999",
                             "/search?q=нет&page=2", "/search?page=2"}) {
    EXPECT_EQ(Page(target).status, 404) << target;
  }
  const HttpReply none = Page("/search?q=нет");
  EXPECT_EQ(none.status, 200);
  EXPECT_TRUE(Contains(none.body, kNothing));
}

// An article form as the administrator posts it.
std::string ArticleForm(std::string_view url, std::string_view title, std::string_view text,
                        bool active) {
  // The form is URL-encoded, so the slashes of the fixed image path are written as %2F. A browser
  // sends nothing for a cleared checkbox, so an inactive article has no is_active field.
  std::string body = "title=" + Encoded(title) + "&image=%2Fimg%2Fx.svg&url=" + Encoded(url) +
                     "&text=" + Encoded(text) + "&publish_time=2024-03-05";
  return active ? body + "&is_active=on" : body;
}

TEST_F(SearchPage, AdminWritesChangeTheIndexAtOnce) {
  Start();
  e2e::Headers form = e2e::kAdminAuth;
  form.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  const auto post = [&](std::string_view path, const std::string& body) {
    return e2e::Fetch(port_, "POST", path, form, body).status;
  };

  ASSERT_EQ(post("/admin/article/add", ArticleForm("pool", "Пул", "<p>соединений</p>", true)), 302);
  // Searched once, with no wait: the article must be in the index by the time the POST has been
  // answered.
  EXPECT_EQ(Results(Page(Search("соединение")).body), std::vector<std::string>{"pool"});
  const std::string id =
      db_->Query("SELECT id FROM article WHERE url = 'pool'").at(0).at(0).value();

  ASSERT_EQ(post("/admin/article/edit/" + id, ArticleForm("pool", "Пул", "<p>потоков</p>", true)),
            302);
  // The edit replaced the text, so the old word must stop matching as well as the new one start.
  EXPECT_TRUE(Results(Page(Search("соединение")).body).empty());
  EXPECT_EQ(Results(Page(Search("потоки")).body), std::vector<std::string>{"pool"});

  ASSERT_EQ(post("/admin/article/edit/" + id, ArticleForm("pool", "Пул", "<p>потоков</p>", false)),
            302);
  EXPECT_TRUE(Results(Page(Search("потоки")).body).empty()) << "inactive articles are not found";

  ASSERT_EQ(post("/admin/article/delete/" + id, ""), 302);
  // Looks at the index table itself, because a search would not reveal a row left behind by a
  // deleted article.
  EXPECT_TRUE(db_->Query("SELECT * FROM article_search").empty());
}

TEST_F(SearchPage, BrowsersFindTheSearchDescriptionOnlyWithSiteURL) {
  e2e::InsertArticle(*db_, {.url = "a", .title = "Статья"});
  Start();
  // The description holds an absolute search address, as checked below, and without SITE_URL there
  // is no configured host to build it from.
  EXPECT_EQ(Page("/opensearch.xml").status, 404);
  EXPECT_FALSE(Contains(Page("/").body, "rel=\"search\""));
  app_->Stop();

  Start({"SITE_URL=https://blog.example.ru"});
  for (const char* target : {"/", "/article/a", "/search?q=x"}) {
    EXPECT_TRUE(Contains(Page(target).body,
                         "<link rel=\"search\" type=\"application/opensearchdescription+xml\" "
                         "title=\"Записки программиста\" href=\"/opensearch.xml\">"))
        << target;
  }
  const HttpReply r = Page("/opensearch.xml");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/opensearchdescription+xml; charset=utf-8");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(r.body.c_str())) << r.body;
  const pugi::xml_node desc = doc.child("OpenSearchDescription");
  EXPECT_STREQ(desc.attribute("xmlns").value(), "http://a9.com/-/spec/opensearch/1.1/");
  EXPECT_LE(std::string(desc.child("ShortName").text().get()).size(), 16u * 2);  // 2 bytes a letter
  EXPECT_STREQ(
      desc.find_child_by_attribute("Url", "type", "text/html").attribute("template").value(),
      "https://blog.example.ru/search?q={searchTerms}");
}

}  // namespace

TEST_F(SearchPage, CorrectionsFacetsAndRelatedArticlesOnThePages) {
  const auto server = e2e::InsertArticle(
      *db_,
      {.url = "server", .title = "Сервер под нагрузкой", .text = "<p>Кэширование ответов.</p>"});
  const auto cache = e2e::InsertArticle(
      *db_, {.url = "cache", .title = "Кэширование", .text = "<p>Кэширование на сервере.</p>"});
  e2e::InsertArticle(*db_, {.url = "other", .title = "Другое", .text = "<p>Про сеть.</p>"});
  const auto web = e2e::InsertTag(*db_, "web", "Веб");
  e2e::Link(*db_, server, web);
  e2e::Link(*db_, cache, web);
  Start({"RELATED_ARTICLES=1"});
  WaitIndexed();

  // "cthdth" is what the keys for "сервер" give on a Latin layout. The page searches for the
  // Russian word and offers a link with typed=1 to search for the letters as typed, which finds
  // nothing.
  const std::string layout = Page("/search?q=cthdth").body;
  EXPECT_TRUE(Contains(layout,
                       "Показаны результаты по запросу «сервер». <a "
                       "href=\"/search?q=cthdth&amp;typed=1\">Искать «cthdth»</a>"))
      << layout;
  EXPECT_EQ(Results(Page("/search?q=cthdth&typed=1").body), std::vector<std::string>{});

  // One "о" is missing. Unlike the layout case, the correction is only suggested as a link.
  const std::string misspelled = Page(Search("кэширвание")).body;
  EXPECT_TRUE(Contains(misspelled, "Возможно, вы имели в виду «<a href=\"/search?q=" +
                                       Encoded("кэширование") + "\">кэширование</a>»"))
      << misspelled;

  // "Сервер" occurs in the articles and "жираф" in none, so no article has both words and the page
  // must say so.
  const std::string any = Page(Search("сервер жираф")).body;
  EXPECT_TRUE(Contains(any, "Ни в одной статье нет всех слов запроса")) << any;

  const std::string faceted = Page(Search("кэширование")).body;
  // Both articles that contain the word carry the tag, hence the 2.
  EXPECT_TRUE(Contains(faceted, "&amp;tag=web\">Веб (2)</a>")) << faceted;
  // "Сеть" occurs only in "other", which has no tag, so the filter leaves nothing.
  EXPECT_EQ(Results(Page(Search("сеть") + "&tag=web").body), std::vector<std::string>{});
  EXPECT_EQ(Page(Search("кэш") + "&tag=no-such-tag").status, 200);

  const std::string article = Page("/article/cache").body;
  EXPECT_TRUE(Contains(article, "Похожие статьи")) << article;
  EXPECT_TRUE(Contains(article, "<a href=\"/article/server\">")) << article;
}
