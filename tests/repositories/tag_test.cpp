/*
 * Checks the tag repository against a real database, through its own reads and through raw SQL.
 * Rows come from the repository's Add or from the fixture's helpers, and each test then compares
 * what the different reads say about the same rows. Covered are the life of a tag from insert to
 * delete, lookups without a match, the differing meanings of a tag in use, and what deleting a
 * linked tag does to the reads by article.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/platform/mysql/errors.hpp"
#include "tests/repositories/fixture.hpp"

namespace blog::repositories {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Keeps the order of the result, so the caller's matcher decides whether order counts.
std::vector<std::string> Urls(const std::vector<models::Tag>& tags) {
  std::vector<std::string> urls;
  for (const auto& t : tags) urls.push_back(t.URL);
  return urls;
}

TEST_F(RepositoryTest, TagAddUpdateDeleteAndReads) {
  // Both tags carry the same ID 42 on purpose: Add must ignore it and return the id the database
  // gave.
  const auto goID = tags_->Add(ctx_, {.ID = 42, .Name = "Го", .URL = "go"});
  const auto cID = tags_->Add(ctx_, {.ID = 42, .Name = "Си", .URL = "c"});
  ASSERT_TRUE(goID && cID);
  const auto rows = Rows("SELECT id, url, tag FROM tag ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::to_string(*goID) + "|go|Го");
  EXPECT_EQ(rows[1], std::to_string(*cID) + "|c|Си");
  // Rows are joined with "|", so the first three characters match "42|" only if the id is exactly
  // 42; an id of 420 would not match.
  EXPECT_NE(rows[0].substr(0, 3), "42|");
  EXPECT_NE(rows[0].substr(0, rows[0].find('|')), rows[1].substr(0, rows[1].find('|')));

  auto all = tags_->GetAll(ctx_);
  ASSERT_TRUE(all) << all.error().Text();
  EXPECT_THAT(Urls(*all), UnorderedElementsAre("go", "c"));

  auto go = tags_->GetByURL(ctx_, "go");
  ASSERT_TRUE(go) << go.error().Text();
  EXPECT_EQ(go->Name, "Го");
  auto same = tags_->GetByID(ctx_, go->ID);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->URL, "go");
  EXPECT_EQ(same->Name, "Го");

  ASSERT_EQ(tags_->Update(ctx_, {.ID = go->ID, .Name = "Golang", .URL = "golang"}).Text(), "");
  EXPECT_EQ(tags_->GetByID(ctx_, go->ID)->URL, "golang");
  EXPECT_EQ(tags_->GetByID(ctx_, go->ID)->Name, "Golang");

  ASSERT_EQ(tags_->Delete(ctx_, go->ID).Text(), "");
  EXPECT_THAT(Urls(*tags_->GetAll(ctx_)), ElementsAre("c"));
}

TEST_F(RepositoryTest, TagSingleReadsWithoutMatchGiveTheNoRowsError) {
  // One stored tag makes sure that the lookups miss because of their condition and not because the
  // table is empty.
  Tag(1, "go");
  for (auto got : {tags_->GetByID(ctx_, 2), tags_->GetByURL(ctx_, "c")}) {
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().Is(platform::mysql::ErrNoRows()));
  }
}

TEST_F(RepositoryTest, TagsInUse) {
  Article(1, "a", "2020-01-01 10:00:00");
  Article(2, "b", "2021-01-01 10:00:00");
  // The last argument 0 makes the article inactive, so tag 11 has a link but no active article.
  Article(3, "off", "2022-01-01 10:00:00", 0);
  Tag(10, "both");
  Tag(11, "hidden-only");
  Tag(12, "unused");
  Link(1, 10);
  Link(2, 10);
  Link(3, 11);

  auto used = tags_->GetAllUsed(ctx_);
  ASSERT_TRUE(used) << used.error().Text();
  // Tag 10 is linked to two active articles and must still be listed once.
  EXPECT_THAT(Urls(*used), ElementsAre("both"));
  auto in_use = tags_->GetAllInUse(ctx_);
  ASSERT_TRUE(in_use) << in_use.error().Text();
  EXPECT_THAT(Urls(*in_use), ElementsAre("both"));
  EXPECT_EQ(tags_->IsUsed(ctx_, 10), true);
  EXPECT_EQ(tags_->IsUsed(ctx_, 11), true);  // an inactive article's link counts
  EXPECT_EQ(tags_->IsUsed(ctx_, 12), false);
  EXPECT_EQ(tags_->IsLinkedToActiveLocked(ctx_, 10), true);
  // Here tag 11 differs from IsUsed above: this check looks at active articles only, while IsUsed
  // counts every link.
  EXPECT_EQ(tags_->IsLinkedToActiveLocked(ctx_, 11), false);
  EXPECT_EQ(tags_->IsLinkedToActiveLocked(ctx_, 12), false);
}

TEST_F(RepositoryTest, TagsOfAnArticleAndDeletingALinkedTag) {
  Article(1, "a", "2020-01-01 10:00:00");
  Article(2, "b", "2021-01-01 10:00:00");
  Tag(10, "go");
  Tag(11, "c");
  Link(1, 10);
  Link(1, 11);
  Link(2, 10);

  // A list read for an article that does not exist gives an empty list, not the no-rows error of
  // the single reads.
  auto none = tags_->GetByArticleID(ctx_, 3);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto of_first = tags_->GetByArticleID(ctx_, 1);
  ASSERT_TRUE(of_first) << of_first.error().Text();
  EXPECT_THAT(Urls(*of_first), UnorderedElementsAre("go", "c"));
  EXPECT_EQ((*of_first)[0].Name, "Tag " + (*of_first)[0].URL);

  // Deleting a tag that still has links must succeed, and the reads through links must stop
  // showing it: article 1 keeps "c", and article 2, which had only this tag, is left with none.
  ASSERT_EQ(tags_->Delete(ctx_, 10).Text(), "");
  EXPECT_THAT(Urls(*tags_->GetByArticleID(ctx_, 1)), ElementsAre("c"));
  EXPECT_TRUE(tags_->GetByArticleID(ctx_, 2)->empty());
  EXPECT_THAT(Urls(tags_->GetAllUsed(ctx_).value()), ElementsAre("c"));
  EXPECT_THAT(Urls(tags_->GetAllInUse(ctx_).value()), ElementsAre("c"));
}

}  // namespace
}  // namespace blog::repositories
