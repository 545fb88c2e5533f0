#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using AtomicWrites = AdminSite;

Fields With(Fields fields, const Fields& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// A write of the sequence that the database refuses part-way, after the earlier writes of the
// same save went through: nothing of that save stays, the cache keeps its pages, and the
// administrator gets the internal-error page and a mail.
TEST_F(AtomicWrites, AStepThatFailsLeavesTheDatabaseAndTheCacheAsBefore) {
  for (int id : {1, 2, 3}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая");
  Link(7, 1);
  struct Case {
    std::string name;
    std::string trigger;
    std::string path;
    Fields form;
  };
  const std::vector<Case> cases = {
      {"add, the link insert refused", "BEFORE INSERT ON article_tag", "/admin/article/add",
       With(ValidArticle("new", "Новая"), {{"tag", "2"}})},
      {"edit, the link insert refused", "BEFORE INSERT ON article_tag", "/admin/article/edit/7",
       With(ValidArticle("seven", "Правка"), {{"tag", "2"}})},
      {"edit, the link removal refused", "BEFORE DELETE ON article_tag", "/admin/article/edit/7",
       With(ValidArticle("seven", "Правка"), {{"tag", "3"}})},
      {"delete, the article removal refused",
       "BEFORE DELETE ON article",
       "/admin/article/delete/7",
       {}},
  };
  const auto before = [&] {
    return std::vector<std::vector<std::string>>{
        Column("SELECT CONCAT(id, ' ', url, ' ', title) FROM article ORDER BY id"),
        Column("SELECT CONCAT(article_id, '-', tag_id) FROM article_tag ORDER BY tag_id")};
  }();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_THAT(Raw("GET", "/article/seven").body, HasSubstr("Седьмая"));  // cached
    ASSERT_NO_FATAL_FAILURE(Exec("UPDATE tag SET tag = 'Изменён в базе' WHERE id = 1"));
    // Each case's own text: repeats of one failure would be one mail.
    const std::string refusal = "refused on purpose " + std::to_string(i);
    ASSERT_NO_FATAL_FAILURE(Exec("CREATE TRIGGER refuse " + c.trigger +
                                 " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '" +
                                 refusal + "'"));

    ExpectInternalErrorPage(PostForm(c.path, c.form), 500);

    // A save that left its transaction open holds the table: this fails after kLockWaitSeconds.
    ASSERT_NO_FATAL_FAILURE(Exec("DROP TRIGGER refuse"));
    EXPECT_EQ(before,
              (std::vector<std::vector<std::string>>{
                  Column("SELECT CONCAT(id, ' ', url, ' ', title) FROM article ORDER BY id"),
                  Column("SELECT CONCAT(article_id, '-', tag_id) FROM article_tag ORDER BY "
                         "tag_id")}));
    EXPECT_THAT(Raw("GET", "/article/seven").body, Not(HasSubstr("Изменён в базе")));
    auto mails = WaitForMails(i + 1);
    ASSERT_EQ(mails.size(), i + 1);
    EXPECT_EQ(FailureMailText(mails[i]), "Код: 500\r\nТекст: Error 1644: " + refusal + "\r\n");
    ASSERT_NO_FATAL_FAILURE(Exec("UPDATE tag SET tag = 'Тег 1' WHERE id = 1"));
  }
}

// The database connection dies while the save waits inside the transaction: no part of the
// save is written, and the next save works on a fresh connection without a restart.
TEST_F(AtomicWrites, AConnectionKilledMidSaveWritesNothingAndTheNextSaveWorks) {
  AddTag(2, "t2", "Тег 2");
  Exec(
      "CREATE TRIGGER slow BEFORE INSERT ON article_tag FOR EACH ROW "
      "SET @slept = SLEEP(10)");
  std::optional<HttpReply> page;
  std::thread save([&] {
    page = PostForm("/admin/article/add", With(ValidArticle("slow", "Медленная"), {{"tag", "2"}}));
  });
  // While the trigger runs, the server shows its statement, not the insert.
  for (int i = 0; i < 200; ++i) {
    if (!Query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND STATE = "
               "'User sleep'")
             .empty())
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_GE(db_->KillClientConnections(), 1);
  save.join();
  ASSERT_TRUE(page.has_value());
  ExpectInternalErrorPage(*page, 500);
  EXPECT_EQ(Count("article"), 0u);
  EXPECT_EQ(Count("article_tag"), 0u);

  Exec("DROP TRIGGER slow");
  ASSERT_EQ(PostForm("/admin/article/add", With(ValidArticle("slow", "Медленная"), {{"tag", "2"}}))
                .status,
            302);
  EXPECT_THAT(Column("SELECT CONCAT(article_id > 0, '-', tag_id) FROM article_tag"),
              ElementsAre("1-2"));
}

// Two administrators save one article at the same moment, each with the tags they chose: the
// links end as the save that committed last chose them, never as a mix of the two.
TEST_F(AtomicWrites, TwoSavesOfOneArticleAtOnceLeaveTheLinksOfTheLastOne) {
  for (int id : {1, 2, 3}) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Седьмая");
  Link(7, 1);
  // The article's row is held by a transaction of the test's own until both saves wait for it.
  Exec("BEGIN");
  Exec("UPDATE article SET title = title WHERE id = 7");
  std::optional<HttpReply> keeps_one, drops_one;
  {
    std::jthread first([&] {
      keeps_one = PostForm("/admin/article/edit/7", With(ValidArticle("seven", "Правка один"),
                                                         {{"tag", "1"}, {"tag", "2"}}));
    });
    std::jthread second([&] {
      drops_one = PostForm("/admin/article/edit/7",
                           With(ValidArticle("seven", "Правка три"), {{"tag", "3"}}));
    });
    for (int i = 0; i < 400; ++i) {
      // Each save waits at its first statement on the row: the copy of the article as it was.
      if (Query("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT INTO "
                "article_revision%'")
              .size() == 2)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Exec("COMMIT");
  }
  ASSERT_TRUE(keeps_one && drops_one);
  EXPECT_EQ(keeps_one->status, 302);
  EXPECT_EQ(drops_one->status, 302);
  const auto title = Column("SELECT title FROM article WHERE id = 7");
  ASSERT_EQ(title.size(), 1u);
  const auto links = Column("SELECT tag_id FROM article_tag WHERE article_id = 7 ORDER BY tag_id");
  if (title[0] == "Правка один") {
    EXPECT_THAT(links, ElementsAre("1", "2"));
  } else {
    EXPECT_EQ(title[0], "Правка три");
    EXPECT_THAT(links, ElementsAre("3"));
  }
}

TEST_F(AtomicWrites, ATagWriteThatFailsKeepsTheCache) {
  AddTag(1, "go", "Go");
  AddArticle(7, "seven", "Седьмая");
  Link(7, 1);
  ASSERT_THAT(Raw("GET", "/tag/go").body, HasSubstr("Седьмая"));  // cached
  Exec("UPDATE article SET title = 'Изменена в базе' WHERE id = 7");
  Exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON tag FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused on purpose'");

  ExpectInternalErrorPage(PostForm("/admin/tag/edit/1", {{"tag", "Golang"}, {"url", "go"}}), 500);

  EXPECT_THAT(Column("SELECT tag FROM tag"), ElementsAre("Go"));
  EXPECT_THAT(Raw("GET", "/tag/go").body, Not(HasSubstr("Изменена в базе")));
}

}  // namespace
}  // namespace admin_e2e
