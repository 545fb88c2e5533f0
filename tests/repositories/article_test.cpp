/*
 * Tests the article repository against a real MySQL database that the fixture creates afresh for
 * each test. Rows enter through the repository or through root SQL and are checked by either
 * route, so writing and reading can be judged apart. Reads and Add return a result that must be
 * tested before it is dereferenced, while Update and Delete return an error whose empty text means
 * success.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/platform/mysql/errors.hpp"
#include "tests/repositories/fixture.hpp"

namespace blog::repositories {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A template because the lists hold different types, full articles and previews, that share an ID
// field.
template <class T>
std::vector<std::int64_t> Ids(const std::vector<T>& list) {
  std::vector<std::int64_t> ids;
  for (const auto& item : list) ids.push_back(item.ID);
  return ids;
}

// An article with all optional fields present, from which tests remove or change what they need.
// The ID stays at its default, so Update needs one set first, and a second Add needs another URL
// because the column is unique.
models::Article Full() {
  return {.URL = "statya",
          .Title = "Заголовок",
          .PublishTime = "2021-03-05",
          .Text = "Текст статьи",
          .PreviewText = "Анонс",
          .IsActive = true,
          .Image = "/img/a.png",
          .MetaKeywords = "ключи",
          .MetaDescription = "описание"};
}

TEST_F(RepositoryTest, ArticleAddThenReadByIdAndUrl) {
  auto id = articles_->Add(ctx_, Full());
  ASSERT_TRUE(id) << id.error().Text();
  EXPECT_GT(*id, 0);

  auto want = Full();
  want.ID = *id;
  // The column holds date and time, so a date alone reads back as midnight.
  want.PublishTime = "2021-03-05 00:00:00";
  // Both reads must give the same full article, so a column forgotten in just one of the two
  // queries shows up here.
  for (auto got : {articles_->GetByID(ctx_, *id), articles_->GetByURL(ctx_, "statya")}) {
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(got->ID, want.ID);
    EXPECT_EQ(got->URL, want.URL);
    EXPECT_EQ(got->Title, want.Title);
    EXPECT_EQ(got->PublishTime, want.PublishTime);
    EXPECT_EQ(got->Text, want.Text);
    EXPECT_EQ(got->PreviewText, want.PreviewText);
    EXPECT_EQ(got->IsActive, want.IsActive);
    EXPECT_EQ(got->Image, want.Image);
    EXPECT_EQ(got->MetaKeywords, want.MetaKeywords);
    EXPECT_EQ(got->MetaDescription, want.MetaDescription);
  }

  auto second = Full();
  second.URL = "vtoraya";
  second.ID = 1;  // ignored: the server assigns the id
  auto next = articles_->Add(ctx_, second);
  ASSERT_TRUE(next) << next.error().Text();
  EXPECT_GT(*next, *id);
}

// Absent and empty are different states that must survive the round trip: a reset optional is
// stored as NULL, while an empty string stays an empty string.
TEST_F(RepositoryTest, ArticleAbsentOptionalFieldsAreStoredAsNull) {
  auto m = Full();
  m.PreviewText.reset();
  m.Image.reset();
  m.MetaKeywords.reset();
  m.MetaDescription = "";  // present though empty: stored as an empty text
  m.IsActive = false;
  auto id = articles_->Add(ctx_, m);
  ASSERT_TRUE(id) << id.error().Text();
  // The description is the nothing between the last two bars, and the final 0 is the inactive
  // flag.
  EXPECT_THAT(Rows("SELECT preview_text, image, meta_keywords, meta_desc, is_active FROM article"),
              ElementsAre("NULL|NULL|NULL||0"));
  auto got = articles_->GetByID(ctx_, *id);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->PreviewText, std::nullopt);
  EXPECT_EQ(got->Image, std::nullopt);
  EXPECT_EQ(got->MetaKeywords, std::nullopt);
  EXPECT_EQ(got->MetaDescription, std::optional<std::string>(""));
  EXPECT_FALSE(got->IsActive);
}

TEST_F(RepositoryTest, ArticleListsAreLatestFirstAndPreviewsActiveOnly) {
  auto previews = articles_->GetAllPreview(ctx_);
  auto all = articles_->GetAll(ctx_);
  // An empty table is a successful read of no rows, not an error.
  ASSERT_TRUE(previews && all);
  EXPECT_TRUE(previews->empty());
  EXPECT_TRUE(all->empty());

  Article(1, "old", "2020-01-01 10:00:00");
  Article(2, "hidden", "2022-01-01 10:00:00", 0);
  Article(3, "new", "2021-06-01 10:00:00");
  Article(4, "twin", "2020-01-01 10:00:00");
  all = articles_->GetAll(ctx_);
  previews = articles_->GetAllPreview(ctx_);
  ASSERT_TRUE(all && previews);
  ASSERT_EQ(all->size(), 4u);
  const auto ids = Ids(*all);
  // By time the order is 2 (2022), 3 (2021), then 1 and 4, which share a moment in 2020 and so
  // have no fixed order between them.
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], 3);
  // The two with the same time come next to each other, in the server's order.
  EXPECT_THAT(std::vector<std::int64_t>(ids.begin() + 2, ids.end()),
              ::testing::UnorderedElementsAre(1, 4));
  // Article 2 is inactive and drops out, which makes 3 the first preview.
  ASSERT_EQ(previews->size(), 3u);
  EXPECT_EQ((*previews)[0].ID, 3);
  EXPECT_EQ((*previews)[0].URL, "new");
  EXPECT_EQ((*previews)[0].Title, "Title new");
  EXPECT_EQ((*previews)[0].PublishTime, "2021-06-01 10:00:00");
  EXPECT_EQ((*previews)[0].PreviewText, std::nullopt);
  EXPECT_EQ((*previews)[0].Image, std::nullopt);

  // The latest ones alone: the same previews in the same order, inactive ones skipped.
  for (std::int64_t limit : {1, 2, 3, 5}) {
    auto latest = articles_->GetLatestPreview(ctx_, limit);
    ASSERT_TRUE(latest) << limit;
    // Three articles are active, so a limit of 5 gives 3 and a limit of 2 gives 2. The template
    // argument is spelled out because the limit is signed and the size is not.
    ASSERT_EQ(latest->size(), std::min<std::size_t>(limit, 3)) << limit;
    EXPECT_EQ((*latest)[0].ID, 3);
    EXPECT_EQ((*latest)[0].Title, "Title new");
  }
  auto two = articles_->GetLatestPreview(ctx_, 2);
  ASSERT_TRUE(two && two->size() == 2);
  // The second place falls to one of the two twins, and either is right.
  EXPECT_THAT((*two)[1].ID, ::testing::AnyOf(1, 4));

  // An inactive article is still found by its address.
  auto hidden = articles_->GetByURL(ctx_, "hidden");
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->IsActive);
}

// Articles 1, 2 and 3 carry tag 10, but 3 is inactive, leaving 2 before 1 by date. Article 4 is
// the newest of all and must stay out because it has another tag.
TEST_F(RepositoryTest, ArticlePreviewsByTag) {
  Article(1, "a", "2020-01-01 10:00:00");
  Article(2, "b", "2021-01-01 10:00:00");
  Article(3, "off", "2022-01-01 10:00:00", 0);
  Article(4, "other", "2023-01-01 10:00:00");
  Tag(10, "go");
  Tag(11, "c");
  Link(1, 10);
  Link(2, 10);
  Link(3, 10);
  Link(4, 11);
  auto got = articles_->GetPreviewByTagID(ctx_, 10);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_THAT(Ids(*got), ElementsAre(2, 1));
  // A tag without articles, even one that doesn't exist, gives an empty list instead of an error.
  auto none = articles_->GetPreviewByTagID(ctx_, 99);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// Single reads differ from lists: no match is an error, and comparing it with ErrNoRows tells it
// apart from other failures.
TEST_F(RepositoryTest, ArticleSingleReadsWithoutMatchGiveTheNoRowsError) {
  Article(1, "a", "2020-01-01 10:00:00");
  for (auto got : {articles_->GetByID(ctx_, 2), articles_->GetByURL(ctx_, "b")}) {
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().Is(platform::mysql::ErrNoRows()));
  }
}

TEST_F(RepositoryTest, ArticleUpdateOverwritesEveryColumnAndDeleteRemovesTheRow) {
  Article(1, "a", "2020-01-01 10:00:00");
  Article(2, "b", "2020-01-01 10:00:00");
  auto m = Full();
  // Update finds its row by this ID; the URL is overwritten like the other columns.
  m.ID = 1;
  m.Image.reset();
  ASSERT_EQ(articles_->Update(ctx_, m).Text(), "");
  // The NULL image shows that a reset optional clears a column on update too, and the untouched
  // second row shows that the change stays within id 1.
  EXPECT_THAT(Rows("SELECT id, url, publish_time, title, image, text, preview_text, "
                   "meta_keywords, meta_desc, is_active FROM article ORDER BY id"),
              ElementsAre("1|statya|2021-03-05 00:00:00|Заголовок|NULL|Текст статьи|Анонс|ключи|"
                          "описание|1",
                          "2|b|2020-01-01 10:00:00|Title b|NULL|Text|NULL|NULL|NULL|1"));

  // Changing or deleting a row that isn't there counts as success and must not create one. The new
  // URL keeps the unique key out of it, since row 1 already holds "statya".
  m.ID = 99;
  m.URL = "elsewhere";
  EXPECT_EQ(articles_->Update(ctx_, m).Text(), "");
  EXPECT_EQ(articles_->Delete(ctx_, 99).Text(), "");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM article")[0], "2");
  EXPECT_EQ(articles_->Delete(ctx_, 1).Text(), "");
  EXPECT_THAT(Rows("SELECT id FROM article"), ElementsAre("2"));
}

TEST_F(RepositoryTest, ArticleWriteRefusedByTheServerReturnsItsError) {
  ASSERT_TRUE(articles_->Add(ctx_, Full()));
  auto again = articles_->Add(ctx_, Full());
  ASSERT_FALSE(again);
  // The server's message comes through word for word, key name included, so renaming that key in
  // the schema changes this text.
  EXPECT_EQ(again.error().Text(), "Error 1062: Duplicate entry 'statya' for key 'article_url'");
}

// One unreadable row fails the whole list instead of being left out silently, yet other rows can
// still be read singly.
TEST_F(RepositoryTest, ArticleRowThatCannotBeReadFailsEveryReadOfIt) {
  // The column normally refuses NULL, so it is loosened to let the broken row exist at all.
  Sql("ALTER TABLE article MODIFY title VARCHAR(255) NULL");
  Article(1, "good", "2021-01-01 10:00:00");
  Article(2, "bad", "2020-01-01 10:00:00");
  Sql("UPDATE article SET image = NULL WHERE id = 1");
  for (const std::string breakage : {"UPDATE article SET title = NULL WHERE id = 2",
                                     "UPDATE article SET is_active = 2 WHERE id = 2"}) {
    SCOPED_TRACE(breakage);
    // Mends the row before each breakage; otherwise the NULL title from the first round would
    // still be there and hide the is_active error of the second.
    Sql("UPDATE article SET title = 'Title bad', is_active = 1 WHERE id = 2");
    Sql(breakage);
    auto all = articles_->GetAll(ctx_);
    ASSERT_FALSE(all);
    // The error gives the column's position as well as its name, so reordering the columns the
    // repository selects changes the expected number.
    EXPECT_THAT(all.error().Text(), HasSubstr(breakage.find("title") != std::string::npos
                                                  ? "column index 3 \"title\""
                                                  : "column index 9 \"is_active\""));
    // Both single reads meet the same row, by id and by URL, and must fail as the list does.
    EXPECT_FALSE(articles_->GetByID(ctx_, 2));
    EXPECT_FALSE(articles_->GetByURL(ctx_, "bad"));
    // The readable row alone still reads, its image absent.
    auto good = articles_->GetByID(ctx_, 1);
    ASSERT_TRUE(good) << good.error().Text();
    EXPECT_EQ(good->Image, std::nullopt);
  }
  // A NULL title reaches the previews too (is_active 2 keeps the row out of them).
  Sql("UPDATE article SET title = NULL, is_active = 1 WHERE id = 2");
  EXPECT_FALSE(articles_->GetAllPreview(ctx_));
}

}  // namespace
}  // namespace blog::repositories
