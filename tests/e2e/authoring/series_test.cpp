/*
 * Follows a series of articles from the admin forms to what readers see. One long test creates the
 * series, adds parts through the article form, checks the links between them, the series page and
 * its feed, then takes a part out and finally deletes the series. The steps build on each other:
 * ids 1 to 3 belong to the articles in the order they are added, and the totals shown to readers
 * depend on the parts present at that moment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// SITE_URL is set because the feed is checked for absolute article addresses.
class ArticleSeries : public AdminSite {
 public:
  void SetUp() override {
    SiteOptions options;
    options.config = {"SITE_URL=http://blog.test"};
    Open(options);
  }
};

// Builds the article form with its series fields filled in. Empty series and position mean that
// the article belongs to no series.
Fields Part(std::string_view url, std::string_view title, std::string_view series,
            std::string_view position, bool active = true) {
  Fields fields = ValidArticle(url, title);
  // A browser sends nothing for an unticked checkbox, so a draft is made by leaving the field out,
  // not by sending a false value.
  if (!active) std::erase_if(fields, [](const auto& f) { return f.first == "is_active"; });
  fields.emplace_back("series_form", "1");
  fields.emplace_back("series", series);
  fields.emplace_back("series_position", position);
  return fields;
}

TEST_F(ArticleSeries, PartsLinkEachOtherAndTheSeriesHasAPageAndAFeed) {
  ASSERT_EQ(
      PostForm("/admin/series",
               {{"title", "Индексы"}, {"url", "indexes"}, {"description", "Всё об индексах."}})
          .status,
      302);
  EXPECT_THAT(Get("/admin/series").body, HasSubstr("href=\"/series/indexes\""));
  EXPECT_THAT(
      FieldError(PostForm("/admin/series", {{"title", "Снова"}, {"url", "indexes"}}).body, "url"),
      testing::Optional(std::string("Серия с данным URL уже существует")));

  ASSERT_EQ(PostForm("/admin/article/add", Part("one", "Первая", "1", "1")).status, 302);
  ASSERT_EQ(PostForm("/admin/article/add", Part("two", "Вторая", "1", "2")).status, 302);
  // The draft takes part 3 in the table, but readers must not learn of it: the pages below still
  // count two parts.
  ASSERT_EQ(PostForm("/admin/article/add", Part("draft", "Черновик", "1", "3", false)).status, 302);
  // A taken part number is refused with status 200 and a message at the field, unlike the 302 of a
  // successful save.
  const HttpReply clash = PostForm("/admin/article/add", Part("dup", "Дубль", "1", "2"));
  EXPECT_EQ(clash.status, 200);
  EXPECT_THAT(FieldError(clash.body, "series_position"),
              testing::Optional(std::string("Эта часть серии уже есть: выберите другой номер")));
  // 0 lies just below the allowed range of 1 to 1000.
  EXPECT_THAT(FieldError(PostForm("/admin/article/add", Part("bad", "Плохая", "1", "0")).body,
                         "series_position"),
              testing::Optional(std::string("Номер части — целое число от 1 до 1000")));
  // Neither refused article left a row behind, while the draft keeps its place.
  EXPECT_THAT(Column("SELECT CONCAT(article_id, ':', position) FROM article_series ORDER BY "
                     "position"),
              ElementsAre("1:1", "2:2", "3:3"));

  const std::string one = Get("/article/one").body;
  // Two of two, not three: the total counts published parts only. As the first part it has a next
  // link and no previous one, and the draft's title appears nowhere.
  EXPECT_THAT(one, HasSubstr("Серия «<a href=\"/series/indexes\">Индексы</a>»: часть 1 из 2"));
  EXPECT_THAT(one, HasSubstr("<a rel=\"next\" href=\"/article/two\">Вторая →</a>"));
  EXPECT_THAT(one, Not(HasSubstr("rel=\"prev\"")));
  EXPECT_THAT(one, Not(HasSubstr("Черновик")));
  const std::string two = Get("/article/two").body;
  EXPECT_THAT(two, HasSubstr("часть 2 из 2"));
  EXPECT_THAT(two, HasSubstr("<a rel=\"prev\" href=\"/article/one\">← Первая</a>"));
  EXPECT_THAT(two, HasSubstr("<span aria-current=\"page\">Вторая</span>"));

  const std::string page = Get("/series/indexes").body;
  EXPECT_THAT(page, HasSubstr("Всё об индексах."));
  // Parts are listed by their number, so the first must appear earlier in the page than the
  // second.
  EXPECT_LT(page.find("/article/one"), page.find("/article/two"));
  EXPECT_THAT(page, Not(HasSubstr("/article/draft")));
  const HttpReply feed = Get("/series/indexes/feed.xml");
  EXPECT_EQ(feed.status, 200);
  EXPECT_THAT(feed.body, HasSubstr("http://blog.test/article/two"));
  EXPECT_THAT(feed.body, Not(HasSubstr("/article/draft")));
  EXPECT_EQ(Get("/series/none").status, 404);

  // The edit form shows the place; leaving the series renumbers what readers see.
  EXPECT_THAT(Get("/admin/article/edit/2").body, HasSubstr("value=\"1\" selected"));
  // The second article leaves the series and stays published. The first then stands alone as part
  // 1 of 1, and the second loses its navigation block.
  ASSERT_EQ(PostForm("/admin/article/edit/2", Part("two", "Вторая", "", "")).status, 302);
  EXPECT_THAT(Get("/article/one").body, HasSubstr("часть 1 из 1"));
  EXPECT_THAT(Get("/article/two").body, Not(HasSubstr("series-nav")));

  // Deleting the series removes the links to it but not the articles: the first is still served,
  // now without navigation, and the address of the series answers 404.
  ASSERT_EQ(PostForm("/admin/series/delete/1", {}).status, 302);
  EXPECT_THAT(Get("/article/one").body, Not(HasSubstr("series-nav")));
  EXPECT_EQ(Count("article_series"), 0u);
  EXPECT_EQ(Get("/series/indexes").status, 404);
}

}  // namespace
}  // namespace admin_e2e
