#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using AdminAudit = AdminSite;

// Each committed save leaves one row, with the login's user and the client's address, and the
// page lists the rows newest first. A save that fails after its row was written (the counter
// bumped last in the transaction is refused) leaves no row.
TEST_F(AdminAudit, ASaveIsJournaledAndAFailedOneIsNot) {
  ASSERT_EQ(PostForm("/admin/tag/add", {{"tag", "Go"}, {"url", "go"}}).status, 302);
  const std::string id = Column("SELECT id FROM tag WHERE url = 'go'").at(0);
  ASSERT_EQ(PostForm("/admin/tag/edit/" + id, {{"tag", "Golang"}, {"url", "golang"}}).status, 302);
  EXPECT_THAT(Column("SELECT CONCAT_WS(' ', user, address, action, object_id, url, outcome) "
                     "FROM admin_audit ORDER BY id"),
              ElementsAre("editor 127.0.0.1 tag.add " + id + " go ok",
                          "editor 127.0.0.1 tag.edit " + id + " golang ok"));
  const HttpReply page = Get("/admin/audit");
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<h1>Журнал</h1>"));
  const auto edit = page.body.find("tag.edit");
  const auto add = page.body.find("tag.add");
  ASSERT_NE(edit, std::string::npos);
  ASSERT_NE(add, std::string::npos);
  EXPECT_LT(edit, add);
  EXPECT_THAT(page.body, HasSubstr("<td>editor</td>"));
  EXPECT_THAT(page.body, HasSubstr("<td>127.0.0.1</td>"));

  Exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON cache_generation FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused on purpose'");
  ExpectInternalErrorPage(PostForm("/admin/tag/add", {{"tag", "Rust"}, {"url", "rust"}}), 500);
  Exec("DROP TRIGGER refuse");
  EXPECT_EQ(Count("admin_audit"), 2u);
  EXPECT_EQ(Count("tag"), 1u);
}

}  // namespace
}  // namespace admin_e2e
