/*
 * Follows one test database through its life: fresh contents, Unicode and NULL values, error text
 * and grants inside an inner scope, then its absence once that scope has ended.
 */
#include "tests/support/db/test_database.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TestDatabase, IsFreshGrantedAndDroppedAfterUse) {
  // Declared outside the block so that the name outlives the database object.
  std::string name;
  {
    BLOG_TEST_DATABASE(db);
    name = db->Settings().name;
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM article")[0][0], "0");
    ASSERT_EQ("", db->Exec("INSERT INTO tag (url, tag) VALUES ('go', 'Го'); "
                           "INSERT INTO tag (url, tag) VALUES ('c', 'C')"));
    const auto rows = db->Query("SELECT tag, NULL FROM tag ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "Го");
    EXPECT_EQ(rows[0][1], std::nullopt);
    // The first 11 characters are the prefix with the server's number for a missing table.
    EXPECT_EQ(db->Exec("SELECT * FROM missing_table").substr(0, 11), "Error 1146:");

    const auto grants =
        db->Query("SELECT COUNT(*) FROM mysql.db WHERE Db = '" + name + "' AND User = '" +
                  db->Settings().user + "' AND Select_priv = 'Y'");
    EXPECT_NE(grants[0][0], "0");
  }
  BLOG_TEST_DATABASE(other);
  EXPECT_NE(other->Settings().name, name);
  EXPECT_TRUE(other->Query("SHOW DATABASES LIKE '" + name + "'").empty());
}

}  // namespace
