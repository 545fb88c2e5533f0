/*
 * Checks that the administration forms write to the database only for a POST with a form body. The
 * fixture fills the site with one tag, one article and their link, and lists each writing page
 * with a body that a POST would save. The tests send those bodies with another method or another
 * content type, then compare the tables' rows before and after.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;

// Every administration page that writes on POST.
class WritingPages : public AdminSite {
 public:
  void SetUp() override {
    AdminSite::SetUp();
    // A fatal failure or skip in the base SetUp returns only from that function, so without this
    // check the inserts below would still run.
    if (HasFatalFailure() || IsSkipped()) return;
    AddTag(1, "go", "Go");
    AddArticle(7, "seven", "Седьмая");
    Link(7, 1);
  }

  // Joins the rows of the three tables into one string, one row per line, so an added, changed or
  // removed row shows up as a difference.
  std::string Snapshot() {
    std::string all;
    for (std::string_view sql :
         {"SELECT CONCAT_WS('|', id, url, title, publish_time, is_active) FROM article",
          "SELECT CONCAT_WS('|', id, url, tag) FROM tag",
          "SELECT CONCAT_WS('|', article_id, tag_id) FROM article_tag"}) {
      for (const std::string& row : Column(sql)) all += row + "\n";
    }
    return all;
  }

  struct Page {
    std::string path;
    std::string body;  // a form that would be written on POST
  };
  // The ids in the paths must match the rows SetUp adds. An empty body marks a delete page.
  std::vector<Page> Pages() const {
    const std::string article = EncodeForm(ValidArticle("other", "Другая"));
    const std::string tag = EncodeForm({{"tag", "Другой"}, {"url", "other"}});
    return {{"/admin/article/add", article}, {"/admin/article/edit/7", article},
            {"/admin/article/delete/7", ""}, {"/admin/tag/add", tag},
            {"/admin/tag/edit/1", tag},      {"/admin/tag/delete/1", ""}};
  }
};

TEST_F(WritingPages, MethodsOtherThanPostShowThePageAndWriteNothing) {
  const std::string before = Snapshot();
  for (const Page& page : Pages()) {
    for (std::string_view method : {"GET", "HEAD", "PUT"}) {
      SCOPED_TRACE(std::string(method) + " " + page.path);
      HttpReply reply = Authed(method, page.path,
                               {{"Content-Type", "application/x-www-form-urlencoded"}}, page.body);
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(reply.Header("Content-Type"), "text/html; charset=utf-8");
      // A reply to HEAD carries the headers of the page but no body.
      if (method == "HEAD") {
        EXPECT_EQ(reply.body, "");
      } else {
        EXPECT_THAT(reply.body, HasSubstr("<form method=\"post\""));
      }
    }
  }
  // One comparison covers all 18 requests, six pages by three methods.
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WritingPages, EditOfAnArticleByPutShowsTheFormWithoutItsValues) {
  HttpReply reply = Authed("PUT", "/admin/article/edit/7");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(InputValue(reply.body, "title"), "");
  EXPECT_EQ(InputValue(reply.body, "url"), "");
  EXPECT_THAT(reply.body, HasSubstr("value=\"apply\""));
}

TEST_F(WritingPages, PlainTextBodyIsRefusedWith422AndWritesNothing) {
  const std::string before = Snapshot();
  for (const Page& page : Pages()) {
    if (page.body.empty()) continue;  // the delete pages read no body
    SCOPED_TRACE(page.path);
    HttpReply reply = Authed("POST", page.path, {{"Content-Type", "text/plain"}}, page.body);
    ExpectInternalErrorPage(reply, 422);
  }
  EXPECT_EQ(Snapshot(), before);
  // The same failure again within a minute is counted for a later summary, not mailed.
  auto received = WaitForMails(1);
  // Four pages have a body, so four refusals lead to this single mail.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(FailureMailText(received[0]), "Код: 422\r\nТекст: Unprocessable Entity\r\n");
}

}  // namespace
}  // namespace admin_e2e
