/*
 * Checks the public pages of a running blog over HTTP: lists, article pages, the sidebar, caching,
 * escaping, failures and routing. A test first fills the database directly, altering the schema
 * where it needs odd rows, then starts the server and compares its replies with those rows. The
 * server keeps pages it has built, so a direct SQL change shows only on pages not yet stored or
 * after a flush; several tests rest on that. Pages are compared by the article slugs they link and
 * by pieces of text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/public/site.hpp"

namespace {

using e2e::ArticleRow;
using e2e::Contains;
using e2e::Fetch;
using e2e::Get;
using test_support::HttpReply;

constexpr std::string_view kNotFoundTitle = "Страница не найдена";
constexpr std::string_view kInternalTitle = "Внутренняя ошибка";

// The article slugs linked from a piece of a page, in page order.
std::vector<std::string> ArticleLinks(std::string_view html) {
  static const std::regex kLink(R"re(href="/article/([^"]+)")re");
  std::vector<std::string> slugs;
  // std::sregex_iterator walks a std::string, so the view is copied. The matches point into this
  // copy, which must live until the loop ends.
  const std::string text(html);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kLink);
       it != std::sregex_iterator(); ++it) {
    slugs.push_back((*it)[1]);
  }
  return slugs;
}

// Cuts out the sidebar so that its links can be told from those of the main column. The result is
// a view into the given page and is valid only as long as that text.
std::string_view Sidebar(std::string_view html) {
  const auto from = html.find("<aside");
  const auto to = html.find("</aside>");
  // A missing or reversed pair of tags gives an empty view, in which ArticleLinks finds nothing,
  // so a comparison with expected slugs fails.
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return {};
  return html.substr(from, to - from);
}

std::string Meta(std::string_view name, std::string_view content) {
  return "<meta name=\"" + std::string(name) + "\" content=\"" + std::string(content) + "\">";
}

// The given text is looked for in the whole body, not just the title element, so callers can also
// pass an article title or a tag name. Left empty, only the status, the content type and the site
// title are checked.
void ExpectPage(const HttpReply& r, std::string_view pageTitle = {}) {
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(Contains(r.body, std::string(e2e::kSiteTitle) + "</title>")) << r.body;
  if (!pageTitle.empty()) {
    EXPECT_TRUE(Contains(r.body, pageTitle)) << r.body;
  }
}

// The 404 must be the site's own page with its title, not just a bare status.
void ExpectNotFoundPage(const HttpReply& r) {
  EXPECT_EQ(r.status, 404) << r.body;
  EXPECT_TRUE(Contains(r.body, kNotFoundTitle)) << r.body;
  EXPECT_TRUE(Contains(r.body, std::string(e2e::kSiteTitle) + "</title>")) << r.body;
}

// SetUp opens only the database. The server waits for Start, so that a test can put rows and
// schema changes in place before the first request.
class PublicPages : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  // Starts the server over the test database, with further config lines.
  void Start(const std::vector<std::string>& extra = {}) {
    port_ = test_support::FreePort();
    test_support::AppOptions options;
    options.config = e2e::SiteConfig(port_, db_->Settings());
    e2e::Append(options.config, extra);
    ASSERT_TRUE(e2e::StartSite(app_, options));
  }

  std::unique_ptr<test_support::TestDatabase> db_;
  // Members are destroyed in reverse order, so the App object goes before the database it was
  // started on.
  std::optional<test_support::App> app_;
  int port_ = 0;
};

// The article from March is inserted first but must come second, which shows that the publishing
// time decides and not the order of insertion.
TEST_F(PublicPages, MainPageListsActiveArticlesNewestFirstWithRussianDates) {
  e2e::InsertArticle(*db_, {.url = "march",
                            .title = "Мартовская",
                            .publish = "2021-03-05 00:00:00",
                            .preview = "Коротко о марте"});
  e2e::InsertArticle(*db_,
                     {.url = "new-year", .title = "Новогодняя", .publish = "2021-12-31 23:59:59"});
  // The draft has the latest date, so it would head the list if inactive articles were not left
  // out.
  e2e::InsertArticle(
      *db_,
      {.url = "draft", .title = "Черновик", .publish = "2022-06-01 00:00:00", .active = false});
  // A failed ASSERT inside Start only returns from Start. The wrapper is what ends the test itself
  // when the server does not come up.
  ASSERT_NO_FATAL_FAILURE(Start());

  HttpReply r = Get(port_, "/");
  ExpectPage(r, "Список статей");
  EXPECT_TRUE(Contains(r.body, Meta("description", "список статей"))) << r.body;
  EXPECT_TRUE(
      Contains(r.body, Meta("keywords", "программирование, статьи, блог, C++, базы данных, веб")))
      << r.body;
  EXPECT_EQ(ArticleLinks(r.body), (std::vector<std::string>{"new-year", "march"}));
  EXPECT_FALSE(Contains(r.body, "Черновик"));
  // The day is shown without its leading zero: 2021-03-05 becomes "5 марта 2021".
  EXPECT_TRUE(Contains(r.body, "5 марта 2021")) << r.body;
  // One second before midnight on the last day of the year, so even a small shift of the time
  // would show another day, month and year.
  EXPECT_TRUE(Contains(r.body, "31 декабря 2021")) << r.body;
  EXPECT_TRUE(Contains(r.body, "Коротко о марте")) << r.body;
}

// The only row is inactive, so the list is empty although the table is not. The page must still
// answer 200.
TEST_F(PublicPages, EmptyBlogRendersTheMainPage) {
  e2e::InsertArticle(*db_, {.url = "draft", .title = "Черновик", .active = false});
  ASSERT_NO_FATAL_FAILURE(Start());

  HttpReply r = Get(port_, "/");
  ExpectPage(r, "Список статей");
  EXPECT_EQ(ArticleLinks(r.body), std::vector<std::string>{});
}

// Four articles separate the conditions: two are active and tagged, "hidden" is tagged but
// inactive, and "other" has no link to the tag. The tag "lonely" has only the inactive article, so
// its page exists with an empty list.
TEST_F(PublicPages, TagPageListsOnlyItsActiveArticlesAndRendersWhenItHasNone) {
  const auto older = e2e::InsertArticle(
      *db_, {.url = "older", .title = "Старая", .publish = "2020-01-02 10:00:00"});
  const auto newer = e2e::InsertArticle(
      *db_, {.url = "newer", .title = "Новая", .publish = "2020-05-09 10:00:00"});
  const auto hidden = e2e::InsertArticle(
      *db_,
      {.url = "hidden", .title = "Скрытая", .publish = "2020-07-01 10:00:00", .active = false});
  e2e::InsertArticle(*db_, {.url = "other", .title = "Чужая"});
  const auto sql = e2e::InsertTag(*db_, "sql", "Базы");
  const auto lonely = e2e::InsertTag(*db_, "lonely", "Одинокий");
  for (auto id : {older, newer, hidden}) e2e::Link(*db_, id, sql);
  e2e::Link(*db_, hidden, lonely);
  ASSERT_NO_FATAL_FAILURE(Start());

  HttpReply r = Get(port_, "/tag/sql");
  ExpectPage(r, "Базы");
  EXPECT_EQ(ArticleLinks(r.body), (std::vector<std::string>{"newer", "older"}));
  EXPECT_TRUE(Contains(r.body, "9 мая 2020")) << r.body;
  EXPECT_TRUE(Contains(r.body, Meta("description", "статьи с тегом Базы"))) << r.body;
  EXPECT_TRUE(Contains(r.body, Meta("keywords", "программирование, статьи, блог, Базы"))) << r.body;

  r = Get(port_, "/tag/lonely");
  ExpectPage(r, "Одинокий");
  EXPECT_EQ(ArticleLinks(r.body), std::vector<std::string>{});
}

TEST_F(PublicPages, ArticlePageShowsTheArticleThreeNewestAndTagsInUse) {
  const std::vector<std::string> slugs = {"a1", "a2", "a3", "a4", "a5"};
  std::vector<std::int64_t> ids;
  // Dates run from 2021-01-10 for a1 to 2021-05-10 for a5, so a higher number is newer. Only a1
  // gets head texts, which lets a5 show what a page without them looks like.
  for (std::size_t i = 0; i < slugs.size(); ++i) {
    ids.push_back(e2e::InsertArticle(
        *db_, {.url = slugs[i],
               .title = "Статья " + slugs[i],
               .publish = "2021-0" + std::to_string(i + 1) + "-10 12:00:00",
               .metaKeywords = i == 0 ? std::optional<std::string>("ключ, слова") : std::nullopt,
               .metaDescription = i == 0 ? std::optional<std::string>("Описание") : std::nullopt}));
  }
  // Dated 2030, the draft would lead the sidebar if it were counted.
  const auto draft = e2e::InsertArticle(
      *db_,
      {.url = "draft", .title = "Черновик", .publish = "2030-01-01 00:00:00", .active = false});
  // The three tags differ in use: one on an active article, one only on the draft, one on nothing.
  // Only the first may appear in the sidebar.
  e2e::Link(*db_, ids[0], e2e::InsertTag(*db_, "used", "Занятый"));
  e2e::Link(*db_, draft, e2e::InsertTag(*db_, "draft-only", "ТолькоЧерновик"));
  e2e::InsertTag(*db_, "unused", "Свободный");
  ASSERT_NO_FATAL_FAILURE(Start());

  HttpReply r = Get(port_, "/article/a1");
  ExpectPage(r, "Статья a1");
  EXPECT_TRUE(Contains(r.body, "10 января 2021")) << r.body;
  EXPECT_TRUE(Contains(r.body, "<p>Текст статьи</p>")) << r.body;
  EXPECT_TRUE(Contains(r.body, Meta("description", "Описание"))) << r.body;
  EXPECT_TRUE(Contains(r.body, Meta("keywords", "ключ, слова"))) << r.body;
  // A view into r.body, so it must not be read after r is assigned the next reply.
  const std::string_view sidebar = Sidebar(r.body);
  EXPECT_EQ(ArticleLinks(sidebar), (std::vector<std::string>{"a5", "a4", "a3"})) << r.body;
  EXPECT_TRUE(Contains(sidebar, "href=\"/tag/used\"")) << sidebar;
  EXPECT_FALSE(Contains(sidebar, "/tag/draft-only")) << sidebar;
  EXPECT_FALSE(Contains(sidebar, "/tag/unused")) << sidebar;

  // The newest article is in its own sidebar; one without head texts has no head meta tags.
  r = Get(port_, "/article/a5");
  ExpectPage(r, "Статья a5");
  EXPECT_EQ(ArticleLinks(Sidebar(r.body)), (std::vector<std::string>{"a5", "a4", "a3"}));
  EXPECT_FALSE(Contains(r.body, "<meta name=\"description\"")) << r.body;
  EXPECT_FALSE(Contains(r.body, "<meta name=\"keywords\"")) << r.body;
}

// With fewer than three active articles the sidebar shows those there are, including the one being
// read.
TEST_F(PublicPages, SidebarWithTwoActiveArticlesHoldsBoth) {
  e2e::InsertArticle(*db_, {.url = "one", .title = "Один", .publish = "2021-01-01 00:00:00"});
  e2e::InsertArticle(*db_, {.url = "two", .title = "Два", .publish = "2021-02-01 00:00:00"});
  ASSERT_NO_FATAL_FAILURE(Start());

  HttpReply r = Get(port_, "/article/one");
  ExpectPage(r, "Один");
  EXPECT_EQ(ArticleLinks(Sidebar(r.body)), (std::vector<std::string>{"two", "one"}));
}

// Pages that do not exist are not cached: once the row appears behind the server's back, the
// same address shows it.
TEST_F(PublicPages, MissingPagesAreNotFoundAndNothingIsCached) {
  const auto sleeping =
      e2e::InsertArticle(*db_, {.url = "sleeping", .title = "Спящая", .active = false});
  ASSERT_NO_FATAL_FAILURE(Start());

  // Each case holds an address, the statement that makes it valid and a text the page must then
  // show. The inactive article has a row from the start, yet must look just like an absent one.
  struct Case {
    std::string target;
    std::string sqlThatMakesIt;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"/tag/later", "INSERT INTO tag (url, tag) VALUES ('later', 'Позже')", "Позже"},
      {"/article/later",
       "INSERT INTO article (url, title, publish_time, is_active, text) "
       "VALUES ('later', 'Поздняя', '2021-03-05 00:00:00', 1, 'x')",
       "Поздняя"},
      {"/article/sleeping",
       "UPDATE article SET is_active = 1 WHERE id = " + std::to_string(sleeping), "Спящая"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // This request has to come before the row is changed: had the 404 been stored, the second
    // request would get it again.
    ExpectNotFoundPage(Get(port_, c.target));
    ASSERT_EQ(db_->Exec(c.sqlThatMakesIt), "");
    ExpectPage(Get(port_, c.target), c.shown);
  }
}

TEST_F(PublicPages, SeenPagesIgnoreDatabaseChangesUntilAnAdminWriteFlushes) {
  const auto id = e2e::InsertArticle(*db_, {.url = "first", .title = "Первая"});
  const auto tag = e2e::InsertTag(*db_, "go", "Гоу");
  e2e::Link(*db_, id, tag);
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::vector<std::string> pages = {"/", "/tag/go", "/article/first"};
  // These first requests make the server build and store the three pages that are examined after
  // the change.
  for (const auto& page : pages) ExpectPage(Get(port_, page), "Первая");

  // Written directly to the database, so the server is not told, and the stored pages must keep
  // both the old title and the old tag name.
  ASSERT_EQ(db_->Exec("UPDATE article SET title = 'Переименованная'; UPDATE tag SET tag = 'Иной'"),
            "");
  for (const auto& page : pages) {
    HttpReply r = Get(port_, page);
    ExpectPage(r, "Первая");
    EXPECT_FALSE(Contains(r.body, "Переименованная")) << page;
    EXPECT_FALSE(Contains(r.body, "Иной")) << page;
  }

  // A write through the admin side of the server empties the cache, so the next request for each
  // page reads the changed rows.
  ASSERT_NO_FATAL_FAILURE(e2e::FlushThroughAdmin(port_, "x"));
  for (const auto& page : pages) {
    HttpReply r = Get(port_, page);
    ExpectPage(r, "Переименованная");
    EXPECT_FALSE(Contains(r.body, "Первая")) << page;
  }
  EXPECT_TRUE(Contains(Get(port_, "/tag/go").body, "Иной"));
}

// The parameter keeps its letter case and percent escapes: it is the lookup text and part of
// the cache key as it came.
TEST_F(PublicPages, TagParameterIsTheRawSegment) {
  e2e::InsertTag(*db_, "Sql", "Эс-кью-эль");
  // %2B is the escape of the plus sign, so this slug, once decoded, would equal the next one.
  // Getting "Закодированный" shows that the escapes were not decoded before the lookup.
  e2e::InsertTag(*db_, "c%2B%2B", "Закодированный");
  e2e::InsertTag(*db_, "c++", "Плюсы");
  ASSERT_NO_FATAL_FAILURE(Start());

  // The route matches "/TAG/" in capitals and with a final slash, while "Sql" is passed on with
  // its letters unchanged.
  ExpectPage(Get(port_, "/TAG/Sql/"), "Эс-кью-эль");
  ExpectPage(Get(port_, "/tag/c%2B%2B"), "Закодированный");

  // /TAG/Sql/ stored its page under the parameter "Sql": /tag/Sql hits that entry, while
  // /tag/sql, which the database matches to the same row, builds an entry of its own.
  ASSERT_EQ(db_->Exec("UPDATE tag SET tag = 'Переименован' WHERE url = 'Sql'"), "");
  ExpectPage(Get(port_, "/tag/Sql"), "Эс-кью-эль");
  // This address had no stored page before the update, so it shows the new name while "/tag/Sql"
  // still shows the old one.
  ExpectPage(Get(port_, "/tag/sql"), "Переименован");
}

// Title, preview and tag name are plain text and must be escaped wherever they are shown. The
// article text is markup and goes into the page as it is.
TEST_F(PublicPages, HostileTitlesAndTagNamesAreEscapedWhileTheBodyIsMarkup) {
  const auto id = e2e::InsertArticle(*db_, {.url = "xss",
                                            .title = "<script>alert(1)</script>",
                                            .text = "<p>Тело с <b>разметкой</b></p>",
                                            .preview = "<i>анонс</i>"});
  e2e::Link(*db_, id, e2e::InsertTag(*db_, "bold", "<b>жирный\"</b>"));
  ASSERT_NO_FATAL_FAILURE(Start());

  struct Case {
    const char* target;
    const char* raw;
    const char* escaped;
  };
  // The raw pieces include the words after the tag, because the article body holds a genuine <b>
  // element and a bare "<b>" would match it.
  const Case cases[] = {
      {"/", "<script>alert", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"/", "<i>анонс", "&lt;i&gt;анонс&lt;/i&gt;"},
      {"/article/xss", "<script>alert", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"/article/xss", "<b>жирный", "&lt;b&gt;жирный"},
      {"/tag/bold", "<b>жирный", "&lt;b&gt;жирный"},
      {"/tag/bold", "<script>alert", "&lt;script&gt;alert(1)&lt;/script&gt;"},
  };
  for (const Case& c : cases) {
    HttpReply r = Get(port_, c.target);
    ExpectPage(r);
    EXPECT_FALSE(Contains(r.body, c.raw)) << c.target << "\n" << r.body;
    EXPECT_TRUE(Contains(r.body, c.escaped)) << c.target << "\n" << r.body;
  }
  // The quote in the tag name cannot end the attribute of the head description.
  EXPECT_FALSE(Contains(Get(port_, "/tag/bold").body, "жирный\"")) << "unescaped quote";
  EXPECT_TRUE(Contains(Get(port_, "/article/xss").body, "<p>Тело с <b>разметкой</b></p>"));
}

TEST_F(PublicPages, StrayBytesOfARowReachThePagesAsReplacementCharacters) {
  // Columns as an older schema may have them: bytes, so a row can hold what is no UTF-8.
  ASSERT_EQ(db_->Exec("ALTER TABLE article MODIFY title VARBINARY(255) NOT NULL, "
                      "MODIFY text LONGBLOB NOT NULL, MODIFY preview_text BLOB NULL"),
            "");
  // The row is first made from ordinary values, and the bytes are then set by an update, as
  // hexadecimal literals inside CONCAT.
  e2e::InsertArticle(*db_, {.url = "bytes", .title = "t"});
  ASSERT_EQ(db_->Exec("UPDATE article SET title = CONCAT('Заго', X'00', 'ловок', X'FF'), "
                      "text = CONCAT('<p>те', X'D0', 'кст', X'00', '</p>'), "
                      "preview_text = CONCAT('ан', X'C3', 'онс', X'00')"),
            "");
  ASSERT_NO_FATAL_FAILURE(Start());

  // These three bytes are U+FFFD, the replacement character, in UTF-8. A stray byte turns into one
  // such character, while a zero byte is dropped: "Заго", 00, "ловок", FF is shown as "Заголовок"
  // and one replacement. D0 and C3 each open a two-byte sequence that is never completed, and the
  // letter after them must survive.
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* target;
    std::string shown;
  };
  const Case cases[] = {
      {"/article/bytes", "Заголовок" + fffd},
      {"/article/bytes", "<p>те" + fffd + "кст</p>"},
      {"/", "Заголовок" + fffd},
      {"/", "ан" + fffd + "онс"},
  };
  for (const Case& c : cases) {
    const HttpReply r = Get(port_, c.target);
    ExpectPage(r);
    EXPECT_TRUE(Contains(r.body, c.shown)) << c.target << "\n" << r.body;
    // The length is given because a view made from "\0" alone would stop at the zero byte and be
    // empty, and an empty text is found in every page.
    EXPECT_FALSE(Contains(r.body, std::string_view("\0", 1))) << c.target;
    for (const char* raw : {"ловок\xFF", "те\xD0кст", "ан\xC3онс"}) {
      EXPECT_FALSE(Contains(r.body, raw)) << c.target;
    }
  }
}

TEST_F(PublicPages, NullTitleInAListedRowGivesTheInternalErrorPageAndAMail) {
  // The mail peer is started before the server, since the server's configuration is made from it.
  auto peer = test_support::SmtpPeer::Start({});
  // The column is made nullable so that the broken row can be stored at all.
  ASSERT_EQ(db_->Exec("ALTER TABLE article MODIFY title VARCHAR(255) NULL"), "");
  e2e::InsertArticle(*db_, {.url = "fine", .title = "Целая"});
  ASSERT_EQ(db_->Exec("INSERT INTO article (url, title, publish_time, is_active, text) "
                      "VALUES ('broken', NULL, '2021-04-01 00:00:00', 1, 'x')"),
            "");
  ASSERT_NO_FATAL_FAILURE(Start(e2e::MailConfig(peer)));

  HttpReply r = Get(port_, "/");
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(Contains(r.body, kInternalTitle)) << r.body;
  EXPECT_TRUE(Contains(r.body, std::string(e2e::kSiteTitle) + "</title>")) << r.body;
  // One bad row fails the whole list: the sound article must not appear on the error page.
  EXPECT_FALSE(Contains(r.body, "Целая")) << "no partial list";

  auto mails = peer.WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u) << peer.Log();
  EXPECT_EQ(mails[0].rcpt_tos, std::vector<std::string>{std::string(e2e::kAdminEmail)});
  EXPECT_TRUE(Contains(mails[0].data, "Subject: Ошибка на сайте blog.example.ru\r\n"))
      << mails[0].data;
  const std::string body = e2e::MailBody(mails[0]);
  // The mail gives the status and then the error text, which has to name the column and the NULL
  // so that the row can be found.
  EXPECT_TRUE(body.starts_with("Код: 500\r\nТекст: ")) << body;
  EXPECT_TRUE(Contains(body, "\"title\"")) << body;
  EXPECT_TRUE(Contains(body, "NULL")) << body;

  // The failed build stored nothing: a repaired row shows at once.
  ASSERT_EQ(db_->Exec("UPDATE article SET title = 'Починенная' WHERE url = 'broken'"), "");
  r = Get(port_, "/");
  ExpectPage(r, "Починенная");
  // The repaired article is dated 2021-04-01 and comes first, so the default time that
  // InsertArticle gives "fine" must not be later.
  EXPECT_EQ(ArticleLinks(r.body), (std::vector<std::string>{"broken", "fine"}));
}

TEST_F(PublicPages, FractionOfASecondInTheStoredTimeShowsNowhere) {
  // A plain DATETIME column holds whole seconds, so it is widened to keep the .5 of the test row.
  ASSERT_EQ(db_->Exec("ALTER TABLE article MODIFY publish_time DATETIME(1) NOT NULL"), "");
  e2e::InsertArticle(*db_,
                     {.url = "fraction", .title = "Дробная", .publish = "2021-03-05 10:00:00.5"});
  ASSERT_NO_FATAL_FAILURE(Start());

  for (const char* target : {"/", "/article/fraction"}) {
    HttpReply r = Get(port_, target);
    ExpectPage(r, "Дробная");
    EXPECT_TRUE(Contains(r.body, "5 марта 2021")) << target << r.body;
    // The head gives the time to machines (to the second); the fraction shows nowhere.
    EXPECT_FALSE(Contains(r.body, "00.5")) << target;
    // A decimal comma is checked as well, as is usual in Russian number formats.
    EXPECT_FALSE(Contains(r.body, "00,5")) << target;
  }
}

// One stored date that does not parse fails every page that shows that article.
TEST_F(PublicPages, UnparsableStoredDateFailsThePagesThatListIt) {
  auto peer = test_support::SmtpPeer::Start({});
  e2e::InsertArticle(*db_, {.url = "fine", .title = "Целая"});
  // A strict sql_mode can refuse the zero date. Emptying it for this session lets the row in; both
  // statements go through the same Exec call because the setting belongs to the session.
  ASSERT_EQ(db_->Exec("SET SESSION sql_mode = ''; "
                      "INSERT INTO article (url, title, publish_time, is_active, text) "
                      "VALUES ('zero', 'Нулевая', '0000-00-00 00:00:00', 1, 'x')"),
            "");
  ASSERT_NO_FATAL_FAILURE(Start(e2e::MailConfig(peer)));

  // The article "fine" has a good date of its own, but there are only two active articles, so its
  // sidebar lists "zero" as well and the page fails with it.
  const std::vector<std::string> targets = {"/article/zero", "/", "/article/fine"};
  for (const auto& target : targets) {
    HttpReply r = Get(port_, target);
    EXPECT_EQ(r.status, 500) << target;
    EXPECT_TRUE(Contains(r.body, kInternalTitle)) << target << r.body;
  }
  // One mail per distinct failure within a minute; here all three pages fail on the same date.
  auto mails = peer.WaitForMails(1);
  // Three failed requests lead to a single mail, since the error is the same each time.
  ASSERT_EQ(mails.size(), 1u) << peer.Log();
  for (const auto& mail : mails) {
    const std::string body = e2e::MailBody(mail);
    EXPECT_TRUE(body.starts_with("Код: 500\r\nТекст: ")) << body;
    // The mail must quote the stored value that could not be parsed.
    EXPECT_TRUE(Contains(body, "0000-00-00 00:00:00")) << body;
  }
}

TEST_F(PublicPages, HeadOfTheMainPageHasTheHeadersOfGetAndNoBody) {
  e2e::InsertArticle(*db_, {.url = "first", .title = "Первая"});
  ASSERT_NO_FATAL_FAILURE(Start());
  // The reply to GET is the reference for the HEAD headers and for the body of the later GET.
  HttpReply get = Get(port_, "/");
  ExpectPage(get, "Первая");

  // A body after the HEAD answer would be read as the start of the next response.
  auto client = test_support::HttpClient::Connect(port_);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->Send("HEAD", "/"));
  // The client must be told that this answers a HEAD: Content-Length states the size of the GET
  // body, and a reader would otherwise wait for bytes that never come.
  auto head = client->Read(/*headOnly=*/true);
  ASSERT_TRUE(head) << client->LastError();
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
  for (const char* name : {"Content-Type", "Content-Length"}) {
    EXPECT_EQ(head->Header(name), get.Header(name)) << name;
  }
  EXPECT_TRUE(head->Has("Date"));
  // Sent on the same connection, so stray bytes left by the HEAD answer would spoil the reading of
  // this reply.
  ASSERT_TRUE(client->Send("GET", "/"));
  auto next = client->Read();
  ASSERT_TRUE(next) << client->LastError();
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(next->body, get.body);
}

TEST_F(PublicPages, RoutingOfPublicPaths) {
  e2e::InsertArticle(*db_, {.url = "first", .title = "Первая"});
  // With an article "a" in place, the 404 for "/article/a/b" shows that a further segment is not
  // ignored.
  e2e::InsertArticle(*db_, {.url = "a", .title = "Буква"});
  ASSERT_NO_FATAL_FAILURE(Start());

  // Quotes in a slug are data for the lookup, never SQL.
  for (const char* target : {"/tag", "/tag/", "/article/a/b", "/article", "/no/such/page",
                             "/article/'or'1'='1", "/tag/x'%20OR%201=1--"}) {
    SCOPED_TRACE(target);
    ExpectNotFoundPage(Get(port_, target));
  }
  // The query string plays no part; case and trailing slashes do not matter for the route.
  for (const char* target : {"/?page=2", "/ARTICLE/first/", "/article/first?x=/tag"}) {
    SCOPED_TRACE(target);
    ExpectPage(Get(port_, target), "Первая");
  }

  // A method the server does not accept gets a plain-text 400 instead of the site's HTML error
  // page.
  HttpReply r = Fetch(port_, "PROPFIND", "/");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "Invalid http method");
  EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  // Method names are case-sensitive in HTTP, so "get" is not taken for GET.
  r = Fetch(port_, "get", "/");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "Invalid http method");
}

}  // namespace
