/*
 * Tests the repository that links articles to tags against a real MySQL table. Links are written
 * through the repository and read back with root SQL, so a fault in one route can't hide in the
 * other. An empty error text means success.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/repositories/fixture.hpp"

namespace blog::repositories {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class LinkTest : public RepositoryTest {
 protected:
  void SetUp() override {
    RepositoryTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that call, so without this check
    // the inserts would run with no database open.
    if (IsSkipped() || HasFatalFailure()) return;
    Article(7, "seven", "2020-01-01 10:00:00");
    Article(8, "eight", "2020-01-01 10:00:00");
    for (int id : {1, 3, 5}) Tag(id, "t" + std::to_string(id));
  }
  std::vector<std::string> Links() {
    // Sorted, so the expected lists don't depend on the order of insertion.
    return Rows("SELECT article_id, tag_id FROM article_tag ORDER BY article_id, tag_id");
  }
};

TEST_F(LinkTest, EmptyListsSendNothing) {
  EXPECT_EQ(links_->Add(ctx_, 7, {}).Text(), "");
  EXPECT_EQ(links_->Delete(ctx_, 7, {}).Text(), "");
  // A statement would have left a connection behind in the fresh pool.
  EXPECT_EQ(pool_->IdleCount(), 0u);
}

TEST_F(LinkTest, AddLinksEveryIdAndDeleteRemovesOnlyTheNamedOnes) {
  ASSERT_EQ(links_->Add(ctx_, 7, {3, 5}).Text(), "");
  EXPECT_THAT(Links(), ElementsAre("7|3", "7|5"));

  ASSERT_EQ(links_->Add(ctx_, 7, {1}).Text(), "");
  ASSERT_EQ(links_->Add(ctx_, 8, {1}).Text(), "");
  ASSERT_EQ(links_->Delete(ctx_, 7, {1}).Text(), "");
  EXPECT_THAT(Links(), ElementsAre("7|3", "7|5", "8|1"));

  ASSERT_EQ(links_->Delete(ctx_, 7, {5, 3}).Text(), "");
  EXPECT_THAT(Links(), ElementsAre("8|1"));
}

TEST_F(LinkTest, DeleteByArticleIdRemovesAllLinksOfThatArticle) {
  ASSERT_EQ(links_->Add(ctx_, 7, {1, 3, 5}).Text(), "");
  ASSERT_EQ(links_->Add(ctx_, 8, {3}).Text(), "");
  ASSERT_EQ(links_->DeleteByArticleID(ctx_, 7).Text(), "");
  EXPECT_THAT(Links(), ElementsAre("8|3"));
}

// Both pairs travel in one Add call, and when the second is refused the first must not remain
// either.
TEST_F(LinkTest, RepeatedPairIsRefusedByTheSchemaAndAddsNothing) {
  EXPECT_THAT(links_->Add(ctx_, 7, {3, 3}).Text(), StartsWith("Error 1062: "));
  EXPECT_TRUE(Links().empty());
}

}  // namespace
}  // namespace blog::repositories
