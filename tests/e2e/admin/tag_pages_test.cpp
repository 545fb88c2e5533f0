/*
 * Drives the admin pages for tags over HTTP and checks the reply, the rows of the tag table and
 * the public pages that show tags. Tests put rows straight into the database, and the ones about
 * caching first load a public page so that the server holds it. A later UPDATE goes round the
 * server, so whether that page shows the old or the new name tells if a form post kept or emptied
 * the cache. Get and PostForm act as the logged-in administrator, Raw as a reader without
 * credentials.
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

using TagPages = AdminSite;

// Joins each row into one string, so a single ElementsAre checks the whole table, extra rows
// included: tag 1 with url "go" and name "Go" gives "1 go Go". ORDER BY fixes the order that
// ElementsAre relies on.
std::vector<std::string> Tags(AdminSite& site) {
  return site.Column("SELECT CONCAT(id, ' ', url, ' ', tag) FROM tag ORDER BY id");
}

// A refused form comes back as a page with status 200 and messages, so the body is printed on a
// mismatch to show which rule refused it.
void ExpectRedirectToTheList(const HttpReply& reply) {
  EXPECT_EQ(reply.status, 302) << reply.body;
  EXPECT_EQ(reply.Header("Location"), "/admin/tag");
  EXPECT_EQ(reply.body, "");
}

TEST_F(TagPages, ListShowsEveryTag) {
  AddTag(1, "go", "Golang");
  AddTag(2, "sql", "Базы данных");

  HttpReply list = Get("/admin/tag");

  ASSERT_EQ(list.status, 200);
  EXPECT_THAT(list.body, HasSubstr("Golang"));
  EXPECT_THAT(list.body, HasSubstr("Базы данных"));
  EXPECT_THAT(list.body, HasSubstr("/admin/tag/edit/2"));

  // A name containing markup must come out escaped on each page that prints it. The second check
  // below catches a page that prints the name escaped in one place and raw in another.
  AddTag(3, "x", "<i>Курсив</i>");
  for (std::string_view path : {"/admin/tag", "/admin/tag/edit/3", "/admin/tag/delete/3"}) {
    HttpReply page = Get(path);
    EXPECT_THAT(page.body, HasSubstr("&lt;i&gt;Курсив&lt;/i&gt;")) << path;
    EXPECT_THAT(page.body, Not(HasSubstr("<i>Курсив"))) << path;
  }
}

TEST_F(TagPages, AddWithBothFieldsEmptyShowsTheMessagesAndLeavesDataAndCache) {
  AddTag(1, "go", "Go");
  ASSERT_THAT(Raw("GET", "/tag/go").body, HasSubstr("Go"));
  // The server does not see this change, so the cached page keeps the name "Go" until something
  // empties the cache.
  Exec("UPDATE tag SET tag = 'Переименован в базе' WHERE id = 1");

  // Empty values and missing keys reach the server as different forms, yet an add must answer both
  // with the same two messages.
  for (const Fields& empty : {Fields{{"tag", ""}, {"url", ""}}, Fields{}}) {
    SCOPED_TRACE(empty.empty() ? "empty body" : "empty values");
    HttpReply page = PostForm("/admin/tag/add", empty);
    ASSERT_EQ(page.status, 200);
    EXPECT_THAT(page.body, HasSubstr("Добавление тега"));
    EXPECT_EQ(FieldError(page.body, "tag"), "Тег обязательное поле");
    EXPECT_EQ(FieldError(page.body, "url"), "URL обязательное поле");
  }
  EXPECT_THAT(Tags(*this), ElementsAre("1 go Переименован в базе"));
  // The old name is still served, which shows that a refused form leaves the cache alone.
  EXPECT_THAT(Raw("GET", "/tag/go").body, Not(HasSubstr("Переименован в базе")));
  // A validation message is an ordinary answer, not a failure to report by mail.
  EXPECT_THAT(MailsSoFar(), IsEmpty());
}

TEST_F(TagPages, AddRefusesTheUrlOfAStoredTag) {
  AddTag(1, "go", "Go");

  HttpReply page = PostForm("/admin/tag/add", {{"tag", "Другой"}, {"url", "go"}});

  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(FieldError(page.body, "url"), "Тег с данным URL уже существует");
  // Only the field at fault gets a message, and the name typed is put back into the form.
  EXPECT_EQ(FieldError(page.body, "tag"), "");
  EXPECT_EQ(InputValue(page.body, "tag"), "Другой");
  EXPECT_THAT(Tags(*this), ElementsAre("1 go Go"));
}

TEST_F(TagPages, AddStoresTheTagAndEmptiesTheCache) {
  AddTag(1, "go", "Go");
  ASSERT_EQ(Raw("GET", "/tag/go").status, 200);  // cached
  // Makes the database differ from the cached page, so the new name can show up at /tag/go only if
  // adding another tag empties the cache.
  Exec("UPDATE tag SET tag = 'Переименован в базе' WHERE id = 1");

  ExpectRedirectToTheList(PostForm("/admin/tag/add", {{"tag", "Базы данных"}, {"url", "sql"}}));

  // Leaves out the seeded row instead of assuming which id the new one gets.
  auto rows = Query("SELECT url, tag FROM tag WHERE id <> 1");
  EXPECT_EQ(rows, (std::vector<Row>{{"sql", "Базы данных"}}));
  EXPECT_THAT(Raw("GET", "/tag/go").body, HasSubstr("Переименован в базе"));
  EXPECT_THAT(Raw("GET", "/tag/sql").body, HasSubstr("Базы данных"));
}

TEST_F(TagPages, EditKeepingItsOwnUrlSavesAndEmptiesTheCache) {
  AddTag(1, "go", "Go");
  ASSERT_THAT(Raw("GET", "/tag/go").body, Not(HasSubstr("Язык Go")));  // cached

  HttpReply form = Get("/admin/tag/edit/1");
  ASSERT_EQ(form.status, 200);
  EXPECT_THAT(form.body, HasSubstr("Редактирование тега"));
  EXPECT_EQ(InputValue(form.body, "tag"), "Go");
  EXPECT_EQ(InputValue(form.body, "url"), "go");

  // The url "go" is already stored, but by the tag being edited, so the duplicate check must not
  // count that row.
  ExpectRedirectToTheList(PostForm("/admin/tag/edit/1", {{"tag", "Язык Go"}, {"url", "go"}}));
  EXPECT_THAT(Tags(*this), ElementsAre("1 go Язык Go"));
  EXPECT_THAT(Raw("GET", "/tag/go").body, HasSubstr("Язык Go"));
  // Saving again changes no row, which is no failure.
  ExpectRedirectToTheList(PostForm("/admin/tag/edit/1", {{"tag", "Язык Go"}, {"url", "go"}}));
}

TEST_F(TagPages, EditRefusesAnotherTagsUrlAndAnEmptyName) {
  AddTag(1, "go", "Go");
  AddTag(2, "sql", "SQL");

  // Here the url belongs to tag 1 while tag 2 is edited, so it counts as taken.
  HttpReply taken = PostForm("/admin/tag/edit/2", {{"tag", "SQL"}, {"url", "go"}});
  ASSERT_EQ(taken.status, 200);
  EXPECT_EQ(FieldError(taken.body, "url"), "Тег с данным URL уже существует");

  HttpReply unnamed = PostForm("/admin/tag/edit/2", {{"tag", ""}, {"url", "sql"}});
  ASSERT_EQ(unnamed.status, 200);
  EXPECT_EQ(FieldError(unnamed.body, "tag"), "Тег обязательное поле");
  EXPECT_EQ(FieldError(unnamed.body, "url"), "");
  // The form shows the empty name that was sent, not the stored "SQL".
  EXPECT_EQ(InputValue(unnamed.body, "tag"), "");

  EXPECT_THAT(Tags(*this), ElementsAre("1 go Go", "2 sql SQL"));
}

TEST_F(TagPages, EditWithoutTheNameKeyKeepsTheStoredName) {
  AddTag(1, "go", "Go");

  // The form has no "tag" key at all. On an edit that means "leave the name", whereas a key with
  // an empty value is refused.
  ExpectRedirectToTheList(PostForm("/admin/tag/edit/1", {{"url", "golang"}}));

  EXPECT_THAT(Tags(*this), ElementsAre("1 golang Go"));
}

TEST_F(TagPages, EditAndDeleteOfAnUnknownIdAreTheInternalErrorPage) {
  AddTag(1, "go", "Go");
  ExpectInternalErrorPage(Get("/admin/tag/edit/99"), 500);
  ExpectInternalErrorPage(PostForm("/admin/tag/edit/99", {{"tag", "X"}, {"url", "x"}}), 500);
  ExpectInternalErrorPage(Get("/admin/tag/delete/99"), 500);
  ExpectInternalErrorPage(PostForm("/admin/tag/delete/99", {}), 500);
  EXPECT_THAT(Tags(*this), ElementsAre("1 go Go"));
  // Four times the same failure within a minute: one mail now, the count in a later one.
  auto mails = WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(FailureMailText(mails[0]), "Код: 500\r\nТекст: sql: no rows in result set\r\n");
}

TEST_F(TagPages, DeleteOfAnUnusedTagAsksOnGetAndRemovesItOnPost) {
  AddTag(1, "go", "Go");
  AddTag(2, "sql", "Базы данных");

  HttpReply ask = Get("/admin/tag/delete/2");
  ASSERT_EQ(ask.status, 200);
  EXPECT_THAT(ask.body, HasSubstr("Базы данных"));
  EXPECT_THAT(ask.body, HasSubstr("Тег не используется ни в одной статье."));
  EXPECT_THAT(ask.body, Not(HasSubstr("Тег используется в статьях")));
  // The GET only asks for confirmation, so both rows must still be there.
  EXPECT_EQ(Count("tag"), 2u);

  ExpectRedirectToTheList(PostForm("/admin/tag/delete/2", {}));
  EXPECT_THAT(Tags(*this), ElementsAre("1 go Go"));
}

TEST_F(TagPages, DeleteOfAUsedTagSaysSoAndStillDeletesIt) {
  AddTag(1, "go", "Go");
  AddTag(2, "sql", "Базы данных");
  AddArticle(7, "seven", "Седьмая");
  // Two links, so that the test can tell removing the links of tag 2 from removing all links of
  // the article.
  Link(7, 1);
  Link(7, 2);
  ASSERT_EQ(Raw("GET", "/tag/sql").status, 200);  // cached
  ASSERT_THAT(Raw("GET", "/article/seven").body, HasSubstr("/tag/sql"));

  HttpReply ask = Get("/admin/tag/delete/2");
  ASSERT_EQ(ask.status, 200);
  EXPECT_THAT(ask.body, HasSubstr("Тег используется в статьях"));

  ExpectRedirectToTheList(PostForm("/admin/tag/delete/2", {}));
  EXPECT_THAT(Tags(*this), ElementsAre("1 go Go"));
  // The link to tag 2 goes with the tag, and the link to tag 1 stays.
  EXPECT_THAT(Column("SELECT CONCAT(article_id, '-', tag_id) FROM article_tag"),
              ElementsAre("7-1"));
  // Both pages were cached while the tag existed, so the 404 and the missing link show that
  // deleting emptied the cache.
  ExpectNotFoundPage(Raw("GET", "/tag/sql"));
  EXPECT_THAT(Raw("GET", "/article/seven").body, Not(HasSubstr("/tag/sql")));
}

}  // namespace
}  // namespace admin_e2e
