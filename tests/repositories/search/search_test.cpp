/*
 * Runs the search service against a real test database. Articles are inserted with plain SQL and
 * reach the search rows only when a test calls Index or IndexMissing, so tests can create articles
 * that lack a row or differ from it. Request builds what Find expects, and Found reduces a result
 * page to its URLs in the order returned, which lets one comparison check both matching and
 * ranking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/platform/mysql/pool.hpp"
#include "internal/repositories/search.hpp"
#include "internal/services/search/query.hpp"
#include "internal/services/search/search.hpp"
#include "tests/support/db/test_database.hpp"

namespace blog::search {
namespace {

class SearchIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    BLOG_OPEN_TEST_DATABASE(db_);
    const auto& s = db_->Settings();
    auto pool = platform::mysql::Pool::Open({.user = s.user,
                                             .password = s.password,
                                             .host = s.host,
                                             .port = s.port,
                                             .database = s.name});
    ASSERT_TRUE(pool) << pool.error().Text();
    // No index is prepared here: these searches take the database's own path.
    search_ = Init(repositories::NewSearchRepository(*pool), ::testing::TempDir());
  }

  // Adds an article behind the index's back and returns it as stored.
  models::Article Add(const std::string& url, const std::string& title, const std::string& text,
                      bool active = true, const std::string& published = "2021-03-05 00:00:00") {
    EXPECT_EQ(
        db_->Exec("INSERT INTO article (url, publish_time, title, text, is_active) VALUES ('" +
                  url + "', '" + published + "', '" + title + "', '" + text + "', " +
                  (active ? "1" : "0") + ")"),
        "");
    // The database assigns the id, so it is read back by URL; each article in a test therefore
    // needs a URL of its own.
    const auto rows = db_->Query("SELECT id FROM article WHERE url = '" + url + "'");
    models::Article a;
    a.ID = rows.empty() ? 0 : std::stoll(rows[0][0].value_or("0"));
    a.URL = url;
    a.Title = title;
    a.Text = text;
    a.IsActive = active;
    a.PublishTime = published;
    return a;
  }

  static models::SearchRequest Request(std::string_view query, std::int64_t offset = 0,
                                       std::int64_t limit = 10) {
    // Find takes a query that is already parsed, so the stems are worked out here from the same
    // text.
    return {.Text = std::string(query),
            .Stems = ParseQuery(query).stems,
            .TagURL = {},
            .AsTyped = false,
            .Offset = offset,
            .Limit = limit};
  }

  std::vector<std::string> Found(std::string_view query, std::int64_t offset = 0,
                                 std::int64_t limit = 10) {
    auto page = search_->Find(ctx_, Request(query, offset, limit));
    // A failed search is recorded without leaving the helper, so the page is read only if there is
    // one.
    EXPECT_TRUE(page) << page.error().Text();
    std::vector<std::string> urls;
    if (page) {
      for (const auto& r : page->Results) urls.push_back(r.Article.URL);
    }
    return urls;
  }

  platform::Context ctx_;
  std::unique_ptr<test_support::TestDatabase> db_;
  std::shared_ptr<ISearchService> search_;
};

using Urls = std::vector<std::string>;

TEST_F(SearchIndex, EveryFormOfAWordFindsTheArticle) {
  ASSERT_FALSE(search_->Index(
      ctx_, Add("cache", "Кэширование запросов",
                "<p>Пул соединений с базами данных.</p><p>Tests keep running.</p>")));
  ASSERT_FALSE(search_->Index(ctx_, Add("other", "Другое", "<p>Про сеть и TCP.</p>")));
  // The forms come from both the title and the text, and "КЭШ базы" needs one word from each, in
  // another letter case.
  for (const char* form : {"кэш", "кэша", "кэшем", "кэширование", "база", "базы", "базами",
                           "соединение", "соединений", "running", "run", "КЭШ базы"}) {
    EXPECT_EQ(Found(form), Urls{"cache"}) << form;
  }
  // Each word occurs, but in different articles.
  EXPECT_EQ(Found("кэш сеть"), Urls{}) << "every word must match";
}

TEST_F(SearchIndex, ShortAndStopWordsAreFound) {
  ASSERT_FALSE(search_->Index(ctx_, Add("go", "Go и C", "<p>JS, UI, the www is a</p>")));
  ASSERT_FALSE(search_->Index(ctx_, Add("json", "JSON, cache", "<p>google</p>")));
  // The second article is there to catch matching by prefix: "JSON", "cache" and "google" begin
  // with "JS", "C" and "Go" but must not be found by them.
  for (const char* word : {"Go", "C", "JS", "UI", "the", "www", "a", "и"}) {
    EXPECT_EQ(Found(word), Urls{"go"}) << word;
  }
}

TEST_F(SearchIndex, TitleMatchesRankFirstAndInactiveArticlesAreNeverFound) {
  // This article has the word fifty times and the later date, the other has it once in its title.
  // The title still has to win.
  std::string body = "<p>";
  for (int i = 0; i < 50; ++i) body += "индекс ";
  ASSERT_FALSE(search_->Index(ctx_, Add("body", "Заметки", body + "</p>", true, "2022-01-01")));
  ASSERT_FALSE(
      search_->Index(ctx_, Add("title", "Индексы", "<p>Про них.</p>", true, "2020-01-01")));
  // Indexed like the others and matching in both title and text, yet it must appear neither in the
  // results nor in the total below.
  ASSERT_FALSE(search_->Index(ctx_, Add("hidden", "Индексы", "<p>индекс</p>", false)));
  EXPECT_EQ(Found("индекс"), (Urls{"title", "body"}));

  // Offset 1 skips the first of two matches: one result is left on the page, while Total still
  // counts both.
  auto page = search_->Find(ctx_, Request("индекс", 1, 10));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Total, 2);
  EXPECT_EQ(page->Results.size(), 1u);
}

TEST_F(SearchIndex, IndexReplacesTheRowAndDeleteTakesItAway) {
  models::Article a = Add("a", "Старое", "<p>старое</p>");
  ASSERT_FALSE(search_->Index(ctx_, a));
  // Only the object in memory changes, not the article's own row, so the new words can be found
  // only if Index works from the model it is given.
  a.Title = "Новое";
  a.Text = "<p>новое</p>";
  ASSERT_FALSE(search_->Index(ctx_, a));
  EXPECT_EQ(Found("старое"), Urls{});
  EXPECT_EQ(Found("новое"), Urls{"a"});
  // Deleting the article alone must also clear its search row, with no call to the service.
  ASSERT_EQ(db_->Exec("DELETE FROM article WHERE id = " + std::to_string(a.ID)), "");
  EXPECT_TRUE(db_->Query("SELECT * FROM article_search").empty());
}

TEST_F(SearchIndex, IndexMissingAddsOnlyArticlesWithoutARow) {
  models::Article kept = Add("kept", "Свежее", "<p>свежее</p>");
  ASSERT_FALSE(search_->Index(ctx_, kept));
  // The title now differs from what was indexed. The article still has a search row, so it is not
  // among the 120 counted below.
  ASSERT_EQ(
      db_->Exec("UPDATE article SET title = 'Устаревшее' WHERE id = " + std::to_string(kept.ID)),
      "");
  for (int i = 0; i < 120; ++i) Add("n" + std::to_string(i), "Статья", "<p>пул</p>");

  auto indexed = search_->IndexMissing(ctx_, {});
  ASSERT_TRUE(indexed) << indexed.error().Text();
  EXPECT_EQ(*indexed, 120);
  // The limit is raised to 200, as the helper's default of 10 would cut the list short.
  EXPECT_EQ(Found("пул", 0, 200).size(), 120u);
  EXPECT_EQ(Found("свежее"), Urls{"kept"}) << "a row that exists is left alone";
  // A second pass finds nothing left to do, so repeating the call is harmless.
  EXPECT_EQ(*search_->IndexMissing(ctx_, {}), 0);
}

TEST_F(SearchIndex, SnippetsAndTagsComeWithTheResults) {
  const models::Article a = Add("a", "Заголовок", "<p>Текст про <b>кэш</b> &amp; память</p>");
  ASSERT_FALSE(search_->Index(ctx_, a));
  // The tags are linked after Index has run and must show up without indexing again.
  ASSERT_EQ(
      db_->Exec("INSERT INTO tag (id, url, tag) VALUES (1, 'b', 'Бэкенд'), (2, 'a', 'Алгоритмы');"
                "INSERT INTO article_tag VALUES (" +
                std::to_string(a.ID) + ", 1), (" + std::to_string(a.ID) + ", 2)"),
      "");
  auto page = search_->Find(ctx_, Request("кэша"));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->Results.size(), 1u);
  // The query "кэша" marks the form that stands in the text, "кэш". The article's own tags are
  // gone, and "&amp;" stays escaped exactly once.
  EXPECT_EQ(page->Results[0].SnippetHTML, "Текст про <mark>кэш</mark> &amp; память");
  ASSERT_EQ(page->Results[0].Tags.size(), 2u);
  // This tag has id 2 and was inserted second, so the results do not list tags by id.
  EXPECT_EQ(page->Results[0].Tags[0].Name, "Алгоритмы");
}

}  // namespace
}  // namespace blog::search
