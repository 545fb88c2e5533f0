/*
 * Checks how ToValue turns article, preview and tag DTOs, and vectors of them, into the values a
 * template reads. Single DTOs go through ExpectRecord, which compares the type name and the fields
 * in order, so a renamed, moved or added field fails here. Lists are probed element by element, by
 * field name.
 */
#include "internal/dto/values.hpp"

#include <gtest/gtest.h>

#include "tests/dto/record_fields.hpp"

namespace blog::dto {
namespace {

using testfields::ExpectRecord;

// Its text fields all differ, so two swapped fields cannot pass, and the title carries markup to
// show that ToValue hands it on unescaped.
const ArticleDTO kArticle{.ID = 7,
                          .URL = "u",
                          .Title = "<b>Заголовок</b>",
                          .PublishTime = "5 марта 2021",
                          .Text = "текст",
                          .Image = "/i.png",
                          .MetaKeywords = "k",
                          .MetaDescription = "d"};

TEST(ValuesDTO, ArticleFieldsByName) {
  ExpectRecord(ToValue(kArticle), "ArticleDTO",
               {{"ID", std::int64_t{7}},
                {"URL", "u"},
                {"Title", "<b>Заголовок</b>"},
                {"PublishTime", "5 марта 2021"},
                {"Text", "текст"},
                {"Image", "/i.png"},
                {"MetaKeywords", "k"},
                {"MetaDescription", "d"}});
}

TEST(ValuesDTO, PreviewAndTagFieldsByName) {
  ExpectRecord(ToValue(ArticlePreviewDTO{.ID = 3,
                                         .URL = "p",
                                         .Title = "T",
                                         .PublishTime = "1 мая 2020",
                                         .PreviewText = "pt",
                                         .Image = "",
                                         .ReadingTime = "2 минуты чтения"}),
               "ArticlePreviewDTO",
               {{"ID", std::int64_t{3}},
                {"URL", "p"},
                {"Title", "T"},
                {"PublishTime", "1 мая 2020"},
                {"PreviewText", "pt"},
                {"Image", ""},
                {"ReadingTime", "2 минуты чтения"}});
  ExpectRecord(ToValue(TagDTO{.ID = 2, .URL = "cpp", .Tag = "C++"}), "TagDTO",
               {{"ID", std::int64_t{2}}, {"URL", "cpp"}, {"Tag", "C++"}});
}

// The IDs run 2, 1 and the URLs b, a, so a conversion that sorted by either would put the wrong
// tag first.
TEST(ValuesDTO, ListsKeepOrder) {
  const platform::Value list = ToValue(
      std::vector<TagDTO>{{.ID = 2, .URL = "b", .Tag = "B"}, {.ID = 1, .URL = "a", .Tag = "A"}});
  // Fatal checks, since the indexing below needs a list of two.
  ASSERT_EQ(list.kind(), platform::Value::Kind::List);
  ASSERT_EQ(list.AsList().size(), 2u);
  EXPECT_EQ(list.AsList()[0].Find("ID")->AsInt(), 2);
  EXPECT_EQ(list.AsList()[1].Find("Tag")->AsString(), "A");

  EXPECT_EQ(ToValue(std::vector<ArticleDTO>{kArticle}).AsList()[0].Find("Title")->AsString(),
            kArticle.Title);
  // No articles still give a list, with nothing in it, rather than a value of another kind.
  const platform::Value empty = ToValue(std::vector<ArticlePreviewDTO>{});
  EXPECT_EQ(empty.kind(), platform::Value::Kind::List);
  EXPECT_TRUE(empty.AsList().empty());
}

}  // namespace
}  // namespace blog::dto
