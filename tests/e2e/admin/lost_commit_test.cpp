#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using test_support::MysqlRelay;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kMayHaveBeenWritten =
    "Связь с базой данных прервалась при сохранении: изменения могли сохраниться, проверьте их.";

class LostCommit : public RelayedAdminSite {};

// The connection to the database breaks after the server has committed a save and before its
// answer reaches the blog: the change is stored, so its pages are emptied from the cache as
// after any save, and the administrator reads that the save may have been written (next to
// the form's URL, or on the error page of a deletion, with a failure mail).
TEST_F(LostCommit, ASaveWhoseCommitAnswerIsLostEmptiesTheCacheAndSaysItMayBeWritten) {
  AddTag(1, "go", "Go");
  AddArticle(7, "seven", "Седьмая");
  Link(7, 1);
  struct Case {
    std::string name;
    std::string path;
    Fields form;
    std::string page;
    std::string before;                // on the cached page before the save
    std::optional<std::string> after;  // on the page after it; nullopt: the page is gone
  };
  const std::vector<Case> cases = {
      {"article edit", "/admin/article/edit/7", ValidArticle("seven", "Правка"), "/article/seven",
       "Седьмая", "Правка"},
      {"tag edit",
       "/admin/tag/edit/1",
       {{"tag", "Golang"}, {"url", "go"}},
       "/tag/go",
       "Go</",
       "Golang"},
      {"article delete", "/admin/article/delete/7", {}, "/article/seven", "Правка", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_THAT(Raw("GET", c.page).body, HasSubstr(c.before));  // cached
    relay_->Arm("COMMIT", MysqlRelay::Fault::kLoseAnswer);
    const HttpReply reply = PostForm(c.path, c.form);
    EXPECT_TRUE(relay_->WaitStruck());
    if (c.after) {
      EXPECT_EQ(reply.status, 200) << reply.body;
      EXPECT_EQ(FieldError(reply.body, "url"), kMayHaveBeenWritten);
      EXPECT_THAT(Raw("GET", c.page).body, HasSubstr(*c.after));
    } else {
      EXPECT_EQ(reply.status, 500);
      EXPECT_THAT(reply.body, HasSubstr(kMayHaveBeenWritten));
      EXPECT_THAT(reply.body, Not(HasSubstr("идем исправлять")));
      EXPECT_EQ(Raw("GET", c.page).status, 404);
    }
  }
  const auto mails = WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(FailureMailText(mails[0]),
            "Код: 500\r\nТекст: the connection to the database broke during COMMIT: the "
            "transaction may have been written\r\n");
}

}  // namespace
}  // namespace admin_e2e
