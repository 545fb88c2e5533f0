/*
 * Drives the article list and the add, edit and delete pages over HTTP and compares the replies
 * with the rows left in the database. A typical test stores tags and articles directly, often
 * loads a public page so that it is cached, posts a form, then checks status, messages, rows and
 * links. Because direct writes bypass the server, the public pages also reveal whether a request
 * emptied the cache. Refused forms come back with status 200 and their messages, saved ones
 * normally redirect to the list, and internal errors also produce a mail. Triggers record link
 * changes where their order or number matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;
using ::testing::StartsWith;

using ArticlePages = AdminSite;

// The Row literals in the tests follow this column order. There is no WHERE or ORDER BY, so it
// suits tests that store a single article.
constexpr std::string_view kArticleColumns =
    "SELECT url, title, image, text, preview_text, meta_keywords, meta_desc, is_active, "
    "publish_time FROM article";

// Appends and never replaces. Added to ValidArticle, a second "publish_time" or "preview_text"
// follows the first, and the tests count on the server using the later value; "tag" pairs all
// count.
Fields With(Fields fields, const Fields& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// Every text field of the article form, left empty.
const Fields kEmptyArticle = {{"title", ""},
                              {"image", ""},
                              {"url", ""},
                              {"text", ""},
                              {"preview_text", ""},
                              {"meta_keywords", ""},
                              {"meta_description", ""},
                              {"publish_time", ""}};

// The quotes around the number keep tag 3 from matching value="13". The checked attribute has to
// follow the value directly.
bool Checked(const std::string& html, int tagID) {
  return html.find("value=\"" + std::to_string(tagID) + "\" checked") != std::string::npos;
}

// Tells the two forms apart: the edit form offers this action, the add form does not.
bool ShowsApply(const std::string& html) {
  return html.find("value=\"apply\"") != std::string::npos;
}

// Records every change of the links and every article removal, in order, so a test can tell
// one insert and one removal from rewriting all links.
void LogLinkChanges(AdminSite& site) {
  // Call this after the test has stored its own links, or they would be logged too. One Exec
  // carries all four statements.
  site.Exec(
      "CREATE TABLE change_log (seq INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(64));"
      "CREATE TRIGGER link_added AFTER INSERT ON article_tag FOR EACH ROW "
      "INSERT INTO change_log (what) VALUES (CONCAT('link ', NEW.article_id, '-', NEW.tag_id));"
      "CREATE TRIGGER link_removed AFTER DELETE ON article_tag FOR EACH ROW "
      "INSERT INTO change_log (what) VALUES (CONCAT('unlink ', OLD.article_id, '-', OLD.tag_id));"
      "CREATE TRIGGER article_removed AFTER DELETE ON article FOR EACH ROW "
      "INSERT INTO change_log (what) VALUES (CONCAT('remove ', OLD.id))");
}

// Sorting by the auto-increment number gives the order in which the changes happened. The table
// exists only after LogLinkChanges.
std::vector<std::string> ChangeLog(AdminSite& site) {
  return site.Column("SELECT what FROM change_log ORDER BY seq");
}

void ExpectRequiredMessages(const HttpReply& page);

// The dates call for the order 2, 3, 1, which sorting by id in either direction would not give.
// The inactive article must be listed as well.
TEST_F(ArticlePages, ListShowsEveryArticleNewestFirst) {
  AddArticle(1, "older", "Старая заметка", "2023-05-01 10:00:00");
  AddArticle(2, "hidden", "Черновик", "2024-02-01 10:00:00", false);
  AddArticle(3, "middle", "Средняя заметка", "2023-09-01 10:00:00");

  HttpReply list = Get("/admin");
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.Header("Content-Type"), "text/html; charset=utf-8");
  const std::size_t draft = list.body.find("Черновик");
  const std::size_t middle = list.body.find("Средняя заметка");
  const std::size_t older = list.body.find("Старая заметка");
  // Only this position needs a check of its own: npos is the largest value, so a missing draft or
  // middle title fails one of the comparisons below.
  ASSERT_NE(older, std::string::npos) << list.body;
  EXPECT_LT(draft, middle);
  EXPECT_LT(middle, older);
  EXPECT_EQ(Get("/admin/").status, 200);
}

TEST_F(ArticlePages, AStoredDateThatDoesNotParseEndsTheListAndTheEditPage) {
  AddArticle(7, "seven", "Седьмая");
  // Strict modes can refuse a zero date, so the mode is cleared first. It holds for one session,
  // which is why both statements travel in one call.
  Exec("SET SESSION sql_mode = ''; UPDATE article SET publish_time = '0000-00-00 00:00:00'");

  ExpectInternalErrorPage(Get("/admin"), 500);
  ExpectInternalErrorPage(Get("/admin/article/edit/7"), 500);
  // The same failure twice within a minute: one mail now.
  auto mails = WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_THAT(FailureMailText(mails[0]), StartsWith("Код: 500\r\nТекст: "));
  // The start alone would also match a mail without any error text; this rules that out.
  EXPECT_NE(FailureMailText(mails[0]), "Код: 500\r\nТекст: \r\n");
}

TEST_F(ArticlePages, AddWithEveryFieldEmptyShowsTheRequiredMessagesAndWritesNothing) {
  // The first form sends each key with an empty value, the second sends no keys at all. Both must
  // give the same messages.
  for (const Fields& empty : {kEmptyArticle, Fields{}}) {
    SCOPED_TRACE(empty.empty() ? "empty body" : "empty values");
    ExpectRequiredMessages(PostForm("/admin/article/add", empty));
  }
  EXPECT_EQ(Count("article"), 0u);
  EXPECT_THAT(MailsSoFar(), IsEmpty());
}

// An empty image is reported as an invalid URI, not as a required field. For the three optional
// fields the comparison with "" demands a message paragraph that exists and is empty.
void ExpectRequiredMessages(const HttpReply& page) {
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_THAT(page.body, HasSubstr("Добавление статьи"));
  EXPECT_EQ(FieldError(page.body, "title"), "Название обязательное поле");
  EXPECT_EQ(FieldError(page.body, "image"), "Картинка должен быть URI");
  EXPECT_EQ(FieldError(page.body, "url"), "URL обязательное поле");
  EXPECT_EQ(FieldError(page.body, "text"), "Текст обязательное поле");
  EXPECT_EQ(FieldError(page.body, "publish_time"), "Дата публикации обязательное поле");
  for (std::string_view field : {"preview_text", "meta_keywords", "meta_description"}) {
    EXPECT_EQ(FieldError(page.body, field), "") << field;
  }
  EXPECT_FALSE(ShowsApply(page.body));
}

// Counts copies, not bytes: 256 times "я" is 512 bytes of UTF-8. Zero or fewer copies give an
// empty string.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Tells characters from bytes: 255 letters "я" take 510 bytes and must pass, while 256 one-byte
// "x" must be refused.
TEST_F(ArticlePages, AddCountsLengthsInCharactersAndStoresTextsOfTheLimitWhole) {
  const Fields longTexts = {{"preview_text", Repeat("ы", 256)},
                            {"meta_keywords", Repeat("x", 256)},
                            {"meta_description", Repeat("ж", 256)}};
  HttpReply page =
      PostForm("/admin/article/add", With(ValidArticle("long", Repeat("я", 256)), longTexts));

  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(FieldError(page.body, "title"), "Название должен содержать максимум 255 символов");
  EXPECT_EQ(FieldError(page.body, "preview_text"),
            "PreviewText должен содержать максимум 255 символов");
  EXPECT_EQ(FieldError(page.body, "meta_keywords"),
            "MetaKeywords должен содержать максимум 255 символов");
  EXPECT_EQ(FieldError(page.body, "meta_description"),
            "MetaDescription должен содержать максимум 255 символов");
  EXPECT_EQ(FieldError(page.body, "url"), "");
  EXPECT_EQ(Count("article"), 0u);

  const Fields limitTexts = {{"preview_text", Repeat("ы", 255)},
                             {"meta_keywords", Repeat("x", 255)},
                             {"meta_description", Repeat("ж", 255)}};
  // Reuses the URL "long", which works only because the refused form above stored no article.
  ASSERT_EQ(PostForm("/admin/article/add", With(ValidArticle("long", Repeat("я", 255)), limitTexts))
                .status,
            302);
  auto rows = Query("SELECT title, preview_text, meta_keywords, meta_desc FROM article");
  ASSERT_EQ(rows.size(), 1u);
  // Comparing whole values would show a text cut short by a column.
  EXPECT_EQ(rows[0], (Row{Repeat("я", 255), Repeat("ы", 255), Repeat("x", 255), Repeat("ж", 255)}));
}

TEST_F(ArticlePages, AddRefusesTheUrlOfAStoredArticleAndKeepsThePostedValues) {
  AddArticle(1, "first", "Первая");
  AddTag(3, "sql", "SQL");
  AddTag(4, "web", "Веб");

  // The quote and the tag in the title would break out of the value attribute if the page wrote
  // them unescaped.
  HttpReply page =
      PostForm("/admin/article/add", With(ValidArticle("first", "Вторая \"<b>"), {{"tag", "3"}}));

  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(FieldError(page.body, "url"), "Статья с данным URL уже существует");
  EXPECT_EQ(FieldError(page.body, "title"), "");
  EXPECT_THAT(page.body, Not(HasSubstr("Вторая \"<b>")));
  // Only the "&" is fixed here, because a quote can be written as more than one entity.
  EXPECT_THAT(InputValue(page.body, "title"), Optional(StartsWith("Вторая &")));
  // Tag 3 was posted and tag 4 merely exists, so the boxes follow the form that was sent.
  EXPECT_TRUE(Checked(page.body, 3));
  EXPECT_FALSE(Checked(page.body, 4));
  EXPECT_THAT(Column("SELECT title FROM article"), ElementsAre("Первая"));
}

TEST_F(ArticlePages, AddWithoutTagsStoresTheArticleWithNullOptionalTextsAndNoLinks) {
  EXPECT_THAT(Raw("GET", "/").body, Not(HasSubstr("Новая статья")));  // cached now

  HttpReply done = PostForm("/admin/article/add", ValidArticle("new-post", "Новая статья"));

  EXPECT_EQ(done.status, 302);
  EXPECT_EQ(done.Header("Location"), "/admin");
  EXPECT_EQ(done.body, "");
  auto rows = Query(kArticleColumns);
  ASSERT_EQ(rows.size(), 1u);
  // ValidArticle posts the three optional texts as empty strings, and they must be stored as NULL.
  // A date without a time is stored as midnight.
  EXPECT_EQ(rows[0], (Row{"new-post", "Новая статья", "/img/cover.svg", "<p>Текст статьи</p>",
                          std::nullopt, std::nullopt, std::nullopt, "1", "2024-03-05 00:00:00"}));
  EXPECT_EQ(Count("article_tag"), 0u);
  // This page was loaded before the post, so the new title appears only if saving emptied the
  // cache.
  EXPECT_THAT(Raw("GET", "/").body, HasSubstr("Новая статья"));
}

TEST_F(ArticlePages, AddLinksThePostedTagsAndStoresFilledTextsAsPosted) {
  for (int id : {3, 4, 5}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  Fields form = ValidArticle("tagged", "С тегами");
  // A browser sends nothing for an unchecked box, so leaving the pair out means inactive and is
  // stored as "0".
  std::erase_if(form, [](const auto& field) { return field.first == "is_active"; });
  // The single space in meta_keywords is not empty: it must be stored as it is and not turned into
  // NULL.
  form = With(form, {{"preview_text", "Анонс"},
                     {"meta_keywords", " "},
                     {"meta_description", "Описание"},
                     {"tag", "3"},
                     {"tag", "5"}});

  HttpReply done = PostForm("/admin/article/add", form);

  ASSERT_EQ(done.status, 302) << done.body;
  auto rows = Query(kArticleColumns);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Row{"tagged", "С тегами", "/img/cover.svg", "<p>Текст статьи</p>", "Анонс",
                          " ", "Описание", "0", "2024-03-05 00:00:00"}));
  EXPECT_THAT(Column("SELECT CONCAT(a.url, '-', t.tag_id) FROM article_tag t "
                     "JOIN article a ON a.id = t.article_id ORDER BY t.tag_id"),
              ElementsAre("tagged-3", "tagged-5"));
}

// Each bad value is posted after the valid tag 3, so a server that linked tags as it read them
// would leave a row behind.
TEST_F(ArticlePages, ATagIdThatIsNoNumberEndsInTheInternalErrorPageAndWritesNothing) {
  AddTag(3, "sql", "SQL");
  AddArticle(7, "seven", "Седьмая");
  const std::string snapshot = "SELECT CONCAT_WS('|', id, url, title) FROM article";
  const std::vector<std::string> before = Column(snapshot);
  struct Case {
    std::string path;
    std::string title;  // empty: a form that also fails validation
    std::string bad;
  };
  // The long number has 20 digits and exceeds a 64-bit integer. In "+-3" the plus is sent as "%2B"
  // and arrives as a sign. The case without a title must still give the error page, so a bad tag
  // outranks validation messages.
  const std::vector<Case> cases = {
      {"/admin/article/add", "Годная", "abc"},
      {"/admin/article/add", "Годная", ""},
      {"/admin/article/add", "Годная", "99999999999999999999"},
      {"/admin/article/add", "Годная", "+-3"},
      {"/admin/article/add", "", "3a"},
      {"/admin/article/edit/7", "Правка", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with tag value \"" + c.bad + "\"");
    // Repeats of one failure are merged into one mail, so every case uses a different bad value
    // and must add exactly one. A new case needs a value of its own.
    const std::size_t mailsBefore = MailsSoFar().size();
    HttpReply page =
        PostForm(c.path, With(ValidArticle("valid", c.title), {{"tag", "3"}, {"tag", c.bad}}));

    ExpectInternalErrorPage(page, 500);
    EXPECT_EQ(Column(snapshot), before);
    EXPECT_EQ(Count("article_tag"), 0u);
    auto mails = WaitForMails(mailsBefore + 1);
    ASSERT_EQ(mails.size(), mailsBefore + 1);
    const std::string text = FailureMailText(mails.back());
    EXPECT_THAT(text, StartsWith("Код: 500\r\nТекст: "));
    // An empty string is contained in every text, so the check would prove nothing for that case.
    if (!c.bad.empty()) {
      EXPECT_THAT(text, HasSubstr(c.bad));
    }
  }
}

TEST_F(ArticlePages, AddWhoseLinkInsertFailsWritesNothingAndKeepsTheCache) {
  AddTag(3, "sql", "SQL");
  ASSERT_THAT(Raw("GET", "/").body, Not(HasSubstr("Без связей")));  // cached
  // Stored after the main page was cached, this row is the marker: it would show up there if the
  // failed request emptied the cache.
  Exec(
      "INSERT INTO article (url, publish_time, title, image, text, is_active) "
      "VALUES ('behind', '2024-01-01', 'Из базы', '/i.svg', 't', 1)");

  // Tag 3 exists and 99 does not, so the failure comes after the article and possibly one link
  // were inserted. All of it has to be undone.
  HttpReply page = PostForm("/admin/article/add", With(ValidArticle("unlinked", "Без связей"),
                                                       {{"tag", "3"}, {"tag", "99"}}));

  ExpectInternalErrorPage(page, 500);
  EXPECT_THAT(Column("SELECT url FROM article ORDER BY id"), ElementsAre("behind"));
  EXPECT_EQ(Count("article_tag"), 0u);
  EXPECT_THAT(Raw("GET", "/").body, Not(HasSubstr("Из базы")));
  auto mails = WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u);
  // 1452 is MySQL's error for a row whose foreign key has no parent.
  EXPECT_THAT(FailureMailText(mails[0]), StartsWith("Код: 500\r\nТекст: Error 1452: "));
}

// Covers both paths: a new article with 5 posted twice, and an edit where 3 is already linked and
// only 5 is new.
TEST_F(ArticlePages, ATagIdPostedTwiceIsLinkedOnce) {
  for (int id : {3, 5}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая");
  Link(7, 3);

  ASSERT_EQ(PostForm("/admin/article/add", With(ValidArticle("twice", "Дважды"),
                                                {{"tag", "5"}, {"tag", "3"}, {"tag", "5"}}))
                .status,
            302);
  ASSERT_EQ(PostForm("/admin/article/edit/7", With(ValidArticle("seven", "Седьмая"),
                                                   {{"tag", "5"}, {"tag", "5"}, {"tag", "3"}}))
                .status,
            302);

  EXPECT_THAT(Column("SELECT CONCAT(a.url, '-', at.tag_id) FROM article_tag at JOIN article a "
                     "ON a.id = at.article_id ORDER BY a.url, at.tag_id"),
              ElementsAre("seven-3", "seven-5", "twice-3", "twice-5"));
}

// As some form libraries write them, with the content type in capitals and a charset.
TEST_F(ArticlePages, AddTakesTagKeysWrittenWithEmptyBrackets) {
  for (int id : {3, 5}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));

  // PostForm would set its own content type, so the request is built by hand. One key has plain
  // brackets and the other has them percent-encoded; both must count as "tag".
  HttpReply done = Authed("POST", "/admin/article/add",
                          {{"Content-Type", "Application/X-WWW-Form-Urlencoded; charset=UTF-8"}},
                          EncodeForm(ValidArticle("brackets", "Скобки")) + "&tag[]=3&tag%5B%5D=5");

  ASSERT_EQ(done.status, 302) << done.body;
  EXPECT_THAT(Column("SELECT tag_id FROM article_tag ORDER BY tag_id"), ElementsAre("3", "5"));
}

// A date that names no real day is a message under the field, before the database could refuse
// it (or, without its strict mode, store a zero date); what the database reads as a day keeps
// working.
TEST_F(ArticlePages, APublicationDateThatIsNoRealDayIsAFormMessage) {
  for (const std::string posted : {"bad", "2025-02-30", "2025-13-01", "2025-00-10", "05.03.2024",
                                   "2025-03-05 24:00", "2025-03-05 10:60"}) {
    SCOPED_TRACE(posted);
    // The valid date from ValidArticle is still in the form, ahead of the bad one, so the message
    // also shows that the later value is used.
    HttpReply page = PostForm("/admin/article/add",
                              With(ValidArticle("baddate", "Дата"), {{"publish_time", posted}}));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(FieldError(page.body, "publish_time"),
              "Дата публикации должна быть существующей датой");
    EXPECT_THAT(InputValue(page.body, "title"), Optional(std::string("Дата")));
    EXPECT_EQ(Count("article"), 0u);
  }
  // Pairs of the posted text and the value the column must then hold. Single digits, slashes and a
  // date without separators are accepted, and 29 February is valid because 2024 is a leap year.
  const std::vector<std::pair<std::string, std::string>> read = {
      {"2025-1-5", "2025-01-05 00:00:00"},
      {"2025/03/05", "2025-03-05 00:00:00"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"20250306", "2025-03-06 00:00:00"},
      {"2025-03-07 10:30", "2025-03-07 10:30:00"}};
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(read[i].first);
    // Every round needs its own URL, "day0" to "day4", since a repeated one would be refused.
    const std::string url = "day" + std::to_string(i);
    ASSERT_EQ(PostForm("/admin/article/add",
                       With(ValidArticle(url, "Дата"), {{"publish_time", read[i].first}}))
                  .status,
              302);
    EXPECT_THAT(Column("SELECT publish_time FROM article WHERE url = '" + url + "'"),
                ElementsAre(read[i].second));
  }
}

TEST_F(ArticlePages, AddStoresALongTextWhole) {
  // About 1 MiB of two-byte letters, lines and markup: a long article, well under the body limit.
  std::string text;
  // A line is 49 bytes plus the digits of its number, 1,068,890 bytes in all. Percent-encoding
  // triples the Cyrillic bytes, so the request body is about 2.8 million bytes.
  for (int i = 0; i < 20000; ++i)
    text += "<p>Строка " + std::to_string(i) + " длинной статьи</p>\n";
  ASSERT_GT(text.size(), 1'000'000u);

  ASSERT_EQ(
      PostForm("/admin/article/add", With(ValidArticle("long-read", "Лонгрид"), {{"text", text}}))
          .status,
      302);

  const std::vector<std::string> stored = Column("SELECT text FROM article");
  ASSERT_EQ(stored.size(), 1u);
  // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not two texts of a
  // megabyte each.
  EXPECT_TRUE(stored[0] == text) << "stored " << stored[0].size() << " of " << text.size()
                                 << " bytes";
  const std::string page = Raw("GET", "/article/long-read").body;
  // The last line has number 19999, so finding it shows that the public page was not cut short.
  EXPECT_NE(page.find("<p>Строка 19999 длинной статьи</p>"), std::string::npos);
}

TEST_F(ArticlePages, RefusedFormLeavesTheCacheAndASuccessfulWriteEmptiesIt) {
  AddArticle(1, "kept", "Прежний заголовок");
  ASSERT_THAT(Raw("GET", "/").body, HasSubstr("Прежний заголовок"));
  // A change behind the server's back shows only once the cache is emptied.
  Exec("UPDATE article SET title = 'Заголовок из базы' WHERE id = 1");
  ASSERT_THAT(Raw("GET", "/").body, HasSubstr("Прежний заголовок"));

  // Two kinds of refusal, failed validation and a URL already in use, and neither may empty the
  // cache.
  ASSERT_EQ(PostForm("/admin/article/add", kEmptyArticle).status, 200);
  ASSERT_EQ(PostForm("/admin/article/add", ValidArticle("kept", "Дубль")).status, 200);
  EXPECT_THAT(Raw("GET", "/").body, HasSubstr("Прежний заголовок"));

  ASSERT_EQ(PostForm("/admin/article/add", ValidArticle("fresh", "Свежая")).status, 302);
  HttpReply main = Raw("GET", "/");
  // The title changed behind the server shows up together with the new article, so the page was
  // built again from the database.
  EXPECT_THAT(main.body, HasSubstr("Заголовок из базы"));
  EXPECT_THAT(main.body, HasSubstr("Свежая"));
}

TEST_F(ArticlePages, EditShowsTheStoredArticleWithItsDayAndChosenTags) {
  for (int id : {1, 2, 3}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая", "2024-01-10 08:30:00");
  Link(7, 1);
  Link(7, 3);
  // The stored text closes the textarea and opens a script, which would become live markup if the
  // form wrote it unescaped.
  Exec("UPDATE article SET text = '<p>a</p></textarea><script>alert(1)</script>' WHERE id = 7");

  HttpReply page = Get("/admin/article/edit/7");

  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("&lt;p&gt;a&lt;/p&gt;"));
  EXPECT_THAT(page.body, Not(HasSubstr("<script>alert(1)")));
  EXPECT_THAT(page.body, HasSubstr("Редактирование статьи"));
  EXPECT_EQ(InputValue(page.body, "title"), "Седьмая");
  EXPECT_EQ(InputValue(page.body, "url"), "seven");
  // The form shows only the day; 08:30:00 is dropped. Saving a form with a bare day stores
  // midnight.
  EXPECT_EQ(InputValue(page.body, "publish_time"), "2024-01-10");
  EXPECT_TRUE(Checked(page.body, 1));
  EXPECT_FALSE(Checked(page.body, 2));
  EXPECT_TRUE(Checked(page.body, 3));
  EXPECT_TRUE(ShowsApply(page.body));
  EXPECT_EQ(FieldError(page.body, "title"), "");
}

TEST_F(ArticlePages, EditKeepingItsOwnUrlSavesEveryField) {
  AddArticle(7, "seven", "Седьмая", "2024-01-10 08:30:00");
  // Fills two optional texts first, so the NULLs expected below prove that an empty field clears
  // what was stored.
  Exec("UPDATE article SET preview_text = 'старый анонс', meta_keywords = 'k' WHERE id = 7");
  ASSERT_THAT(Raw("GET", "/article/seven").body, HasSubstr("Седьмая"));

  // The URL is already in the table, but on this very article, so it must not count as taken.
  HttpReply done = PostForm("/admin/article/edit/7", ValidArticle("seven", "Новое название"));

  EXPECT_EQ(done.status, 302);
  EXPECT_EQ(done.Header("Location"), "/admin");
  EXPECT_EQ(done.body, "");
  auto rows = Query(kArticleColumns);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Row{"seven", "Новое название", "/img/cover.svg", "<p>Текст статьи</p>",
                          std::nullopt, std::nullopt, std::nullopt, "1", "2024-03-05 00:00:00"}));
  EXPECT_THAT(Raw("GET", "/article/seven").body, HasSubstr("Новое название"));
  // Saving again changes no row, which is no failure.
  EXPECT_EQ(PostForm("/admin/article/edit/7", ValidArticle("seven", "Новое название")).status, 302);
}

TEST_F(ArticlePages, EditWithoutIsActiveTakesTheArticleOffTheSite) {
  AddArticle(7, "seven", "Седьмая");
  ASSERT_EQ(Raw("GET", "/article/seven").status, 200);  // cached
  Fields form = ValidArticle("seven", "Седьмая");
  std::erase_if(form, [](const auto& field) { return field.first == "is_active"; });

  ASSERT_EQ(PostForm("/admin/article/edit/7", form).status, 302);

  EXPECT_THAT(Column("SELECT is_active FROM article"), ElementsAre("0"));
  // The page was served from this address a moment ago; a cache left in place would still return
  // it.
  ExpectNotFoundPage(Raw("GET", "/article/seven"));
  EXPECT_THAT(Raw("GET", "/").body, Not(HasSubstr("Седьмая")));
}

TEST_F(ArticlePages, EditRefusesAnotherArticlesUrlAndAnInvalidFormWithoutWriting) {
  for (int id : {1, 2}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая");
  AddArticle(8, "eight", "Восьмая");
  Link(8, 1);

  // Article 8 asks for the URL of article 7 and also posts another tag, so a partial save would
  // show in the links.
  HttpReply taken =
      PostForm("/admin/article/edit/8", With(ValidArticle("seven", "Чужой URL"), {{"tag", "2"}}));
  ASSERT_EQ(taken.status, 200);
  EXPECT_EQ(FieldError(taken.body, "url"), "Статья с данным URL уже существует");
  EXPECT_EQ(InputValue(taken.body, "title"), "Чужой URL");
  // The refused form must show the posted tag 2, not the stored tag 1.
  EXPECT_TRUE(Checked(taken.body, 2));
  EXPECT_FALSE(Checked(taken.body, 1));

  Fields noTitle = ValidArticle("eight", "");
  HttpReply invalid = PostForm("/admin/article/edit/8", With(noTitle, {{"tag", "2"}}));
  ASSERT_EQ(invalid.status, 200);
  EXPECT_EQ(FieldError(invalid.body, "title"), "Название обязательное поле");
  EXPECT_EQ(FieldError(invalid.body, "url"), "");

  // Checked after both refusals: neither the rows nor the link 8-1 may have changed.
  EXPECT_THAT(Column("SELECT CONCAT(id, ' ', url, ' ', title) FROM article ORDER BY id"),
              ElementsAre("7 seven Седьмая", "8 eight Восьмая"));
  EXPECT_THAT(Column("SELECT CONCAT(article_id, '-', tag_id) FROM article_tag"),
              ElementsAre("8-1"));
  EXPECT_THAT(MailsSoFar(), IsEmpty());
}

TEST_F(ArticlePages, EditChangesOnlyTheLinksThatDiffer) {
  for (int id : {1, 2, 3}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая");
  AddArticle(8, "eight", "Восьмая");
  Link(7, 1);
  Link(7, 2);
  Link(8, 1);
  LogLinkChanges(*this);

  // Stored are 1 and 2, posted are 2 and 3: tag 3 is inserted, 1 is removed, and 2 must not appear
  // in the log.
  HttpReply done = PostForm("/admin/article/edit/7",
                            With(ValidArticle("seven", "Седьмая"), {{"tag", "2"}, {"tag", "3"}}));

  ASSERT_EQ(done.status, 302) << done.body;
  // The order is part of the check: the new link is written before the old one is removed.
  EXPECT_THAT(ChangeLog(*this), ElementsAre("link 7-3", "unlink 7-1"));
  EXPECT_THAT(Column("SELECT CONCAT(article_id, '-', tag_id) FROM article_tag "
                     "ORDER BY article_id, tag_id"),
              ElementsAre("7-2", "7-3", "8-1"));
}

// A form without any "tag" key means no tags, not unchanged tags. Article 8 shares tag 2, so its
// surviving link shows that the removal is limited to one article.
TEST_F(ArticlePages, EditWithoutTagValuesRemovesEveryLinkOfThatArticle) {
  for (int id : {1, 2}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая");
  AddArticle(8, "eight", "Восьмая");
  Link(7, 1);
  Link(7, 2);
  Link(8, 2);

  ASSERT_EQ(PostForm("/admin/article/edit/7", ValidArticle("seven", "Седьмая")).status, 302);

  EXPECT_THAT(Column("SELECT CONCAT(article_id, '-', tag_id) FROM article_tag"),
              ElementsAre("8-2"));
}

TEST_F(ArticlePages, EditActionChoosesBetweenReturningToTheListAndStayingOnTheForm) {
  struct Case {
    std::string query;
    Fields action;
    bool stays;
  };
  // A non-empty action in the query wins over the one in the body; an empty one falls back to the
  // body. Only "apply" stays on the form, so "?action=save" with a posted "apply" returns to the
  // list.
  const std::vector<Case> cases = {
      {"", {{"action", "save"}}, false},
      {"", {}, false},
      {"", {{"action", ""}}, false},
      {"", {{"action", "apply"}}, true},
      {"?action=apply", {}, true},
      {"?action=save", {{"action", "apply"}}, false},
      {"?action=", {{"action", "apply"}}, true},
  };
  AddTag(1, "sql", "SQL");
  AddArticle(7, "seven", "Седьмая");
  int round = 0;
  for (const Case& c : cases) {
    // The number makes each title new, so a save that did nothing or a cached page from the round
    // before is noticed.
    const std::string title = "Заголовок " + std::to_string(++round);
    SCOPED_TRACE(title + ": query \"" + c.query + "\"");
    ASSERT_EQ(Raw("GET", "/article/seven").status, 200);  // cached

    HttpReply reply = PostForm("/admin/article/edit/7" + c.query,
                               With(With(ValidArticle("seven", title), {{"tag", "1"}}), c.action));

    if (c.stays) {
      EXPECT_EQ(reply.status, 200);
      EXPECT_FALSE(reply.Has("Location"));
      EXPECT_EQ(InputValue(reply.body, "title"), title);
      EXPECT_TRUE(Checked(reply.body, 1));
      EXPECT_TRUE(ShowsApply(reply.body));
      // Staying on the form after a save must not look like a refusal, so these message paragraphs
      // have to be empty.
      for (std::string_view field : {"title", "image", "url", "text", "publish_time"}) {
        EXPECT_EQ(FieldError(reply.body, field), "") << field;
      }
    } else {
      EXPECT_EQ(reply.status, 302);
      EXPECT_EQ(reply.Header("Location"), "/admin");
      EXPECT_EQ(reply.body, "");
    }
    EXPECT_THAT(Column("SELECT title FROM article"), ElementsAre(title));
    EXPECT_THAT(Raw("GET", "/article/seven").body, HasSubstr(title));
  }
  // Seven saves with the same tag must leave a single link.
  EXPECT_THAT(Column("SELECT tag_id FROM article_tag"), ElementsAre("1"));
}

TEST_F(ArticlePages, EditTakesAMultipartFormAndItsAction) {
  AddTag(1, "sql", "SQL");
  AddArticle(7, "seven", "Седьмая");
  const std::string boundary = "e2e-boundary";
  std::string body;
  for (const auto& [name, value] :
       With(ValidArticle("seven", "Из multipart"), {{"tag", "1"}, {"action", "apply"}})) {
    // Each part is a boundary line, its header, an empty line and the value. All line ends are
    // CRLF, as the format requires.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
  }
  // The two dashes after the boundary mark the end of the body.
  body += "--" + boundary + "--\r\n";

  HttpReply page = Authed("POST", "/admin/article/edit/7",
                          {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, body);

  // Status 200 in place of a redirect shows that "apply" was read from a multipart part too.
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(InputValue(page.body, "title"), "Из multipart");
  EXPECT_THAT(Column("SELECT title FROM article"), ElementsAre("Из multipart"));
  EXPECT_THAT(Column("SELECT tag_id FROM article_tag"), ElementsAre("1"));
}

TEST_F(ArticlePages, EditOfAnUnknownIdIsTheNotFoundPage) {
  AddArticle(7, "seven", "Седьмая");
  // The id is read as a number, so leading zeros and a plus sign still lead to article 7.
  for (std::string_view id : {"007", "+7"}) {
    EXPECT_EQ(InputValue(Get("/admin/article/edit/" + std::string(id)).body, "title"), "Седьмая")
        << id;
  }
  ExpectNotFoundPage(Get("/admin/article/edit/abc"));
  // Too large for a 64-bit integer; it must end like the unknown id 99 and not as an internal
  // error.
  ExpectNotFoundPage(Get("/admin/article/edit/99999999999999999999"));
  ExpectNotFoundPage(Get("/admin/article/edit/99"));
  ExpectNotFoundPage(PostForm("/admin/article/edit/99", ValidArticle("other", "Другая")));
  EXPECT_THAT(Column("SELECT url FROM article"), ElementsAre("seven"));
  EXPECT_THAT(MailsSoFar(), IsEmpty());
}

TEST_F(ArticlePages, DeleteAsksOnGetAndRemovesTheLinksBeforeTheArticleOnPost) {
  for (int id : {1, 2}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая");
  AddArticle(8, "eight", "Восьмая");
  Link(7, 1);
  Link(7, 2);
  Link(8, 1);
  // Started after the three links were stored, so the log holds only what the delete requests do.
  LogLinkChanges(*this);
  ASSERT_EQ(Raw("GET", "/article/seven").status, 200);  // cached

  HttpReply ask = Get("/admin/article/delete/7");
  ASSERT_EQ(ask.status, 200);
  EXPECT_THAT(ask.body, HasSubstr("Седьмая"));
  // Opening the confirmation page must not remove anything.
  EXPECT_THAT(ChangeLog(*this), IsEmpty());

  HttpReply done = PostForm("/admin/article/delete/7", {});
  EXPECT_EQ(done.status, 302);
  EXPECT_EQ(done.Header("Location"), "/admin");
  EXPECT_EQ(done.body, "");
  // Both links go before the article itself, and nothing is logged for article 8.
  EXPECT_THAT(ChangeLog(*this), ElementsAre("unlink 7-1", "unlink 7-2", "remove 7"));
  EXPECT_THAT(Column("SELECT url FROM article"), ElementsAre("eight"));
  EXPECT_THAT(Column("SELECT CONCAT(article_id, '-', tag_id) FROM article_tag"),
              ElementsAre("8-1"));
  ExpectNotFoundPage(Raw("GET", "/article/seven"));
}

// Unlike editing, deleting an unknown id is an internal error, on GET as well as on POST. Both
// requests fail the same way, so one mail is expected.
TEST_F(ArticlePages, DeleteOfAnUnknownIdIsTheInternalErrorPage) {
  AddArticle(7, "seven", "Седьмая");
  ExpectInternalErrorPage(Get("/admin/article/delete/99"), 500);
  ExpectInternalErrorPage(PostForm("/admin/article/delete/99", {}), 500);
  EXPECT_EQ(Count("article"), 1u);
  auto mails = WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(FailureMailText(mails[0]), "Код: 500\r\nТекст: sql: no rows in result set\r\n");
}

}  // namespace
}  // namespace admin_e2e
