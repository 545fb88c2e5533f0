#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;

class URLRace : public RelayedAdminSite {};

// Another save stores the URL after this one has checked it and before its transaction
// writes: the database's unique key refuses the row, and the form shows the same message as
// when the check finds the URL taken, instead of an internal error.
TEST_F(URLRace, AURLTakenBetweenTheCheckAndTheWriteIsTheFormsMessage) {
  AddTag(1, "go", "Go");
  AddArticle(7, "seven", "Седьмая");
  struct Case {
    std::string name;
    std::string path;
    Fields form;
    std::string takeTheURL;  // what the other save stores meanwhile
    std::string messageField;
    std::string message;
    std::string rows;  // the rows afterwards
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"article add",
       "/admin/article/add",
       ValidArticle("new", "Новая"),
       "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
       "(50, 'new', '2024-01-01', 'Другая', 'x', 1)",
       "url",
       "Статья с данным URL уже существует",
       "SELECT CONCAT(id, ' ', url, ' ', title) FROM article ORDER BY id",
       {"7 seven Седьмая", "50 new Другая"}},
      {"article edit",
       "/admin/article/edit/7",
       ValidArticle("taken", "Правка"),
       "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
       "(51, 'taken', '2024-01-01', 'Другая', 'x', 1)",
       "url",
       "Статья с данным URL уже существует",
       "SELECT CONCAT(id, ' ', url, ' ', title) FROM article WHERE id <> 50 ORDER BY id",
       {"7 seven Седьмая", "51 taken Другая"}},
      {"tag add",
       "/admin/tag/add",
       {{"tag", "Rust"}, {"url", "rust"}},
       "INSERT INTO tag (id, url, tag) VALUES (60, 'rust', 'Другой')",
       "url",
       "Тег с данным URL уже существует",
       "SELECT CONCAT(id, ' ', url, ' ', tag) FROM tag ORDER BY id",
       {"1 go Go", "60 rust Другой"}},
      {"tag edit",
       "/admin/tag/edit/1",
       {{"tag", "Go"}, {"url", "golang"}},
       "INSERT INTO tag (id, url, tag) VALUES (61, 'golang', 'Другой')",
       "url",
       "Тег с данным URL уже существует",
       "SELECT CONCAT(id, ' ', url, ' ', tag) FROM tag WHERE id <> 60 ORDER BY id",
       {"1 go Go", "61 golang Другой"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The save's check has found the URL free when its transaction begins.
    const HttpReply reply = WhileHeld(
        "BEGIN", [&] { return PostForm(c.path, c.form); }, [&] { Exec(c.takeTheURL); });
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(FieldError(reply.body, c.messageField), c.message);
    EXPECT_EQ(Column(c.rows), c.expected);
  }
  EXPECT_THAT(Column("SELECT COUNT(*) FROM article_tag"), ElementsAre("0"));
}

}  // namespace
}  // namespace admin_e2e
