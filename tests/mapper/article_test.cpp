/*
 * Checks the conversions between the stored article and the two shapes pages use: the DTO a
 * reader's page shows and the form an administrator edits. Conversions out of the model parse the
 * stored publish time and can fail on it, so they return a result that has to be checked. The way
 * back from form to model does not parse and cannot fail. Optional columns become empty strings on
 * the way out, and empty strings become absent values on the way in.
 */
#include "internal/mapper/article.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace blog::mapper {
namespace {

// An article with every optional text set; tests change single fields of a copy.
models::Article FullArticle() {
  return {
      .ID = 7,
      .URL = "first-steps",
      .Title = "Первые шаги",
      .PublishTime = "2021-03-05 00:00:00",
      .Text = "<p>текст</p>",
      .PreviewText = "коротко",
      .IsActive = true,
      .Image = "/img/a.png",
      .MetaKeywords = "c++, шаги",
      .MetaDescription = "о первых шагах",
  };
}

// The same article with the four optional texts absent, as opposed to empty.
models::Article BareArticle() {
  models::Article a = FullArticle();
  a.PreviewText = a.Image = a.MetaKeywords = a.MetaDescription = std::nullopt;
  return a;
}

// URL and title are derived from the id, so id 1 gives "a1" and "T1" and a mixed-up order would
// show.
models::ArticlePreview Preview(std::int64_t id, std::string publishTime) {
  return {.ID = id,
          .URL = "a" + std::to_string(id),
          .Title = "T" + std::to_string(id),
          .PublishTime = std::move(publishTime),
          .PreviewText = "p",
          .Image = std::nullopt,
          .ReadingMinutes = std::nullopt};
}

TEST(MapperArticleDTO, CopiesFieldsAndWritesTheDateInWords) {
  const auto dto = ConvertArticleModelToDTO(FullArticle());
  ASSERT_TRUE(dto.has_value()) << dto.error().Text();
  EXPECT_EQ(dto->ID, 7);
  EXPECT_EQ(dto->URL, "first-steps");
  EXPECT_EQ(dto->Title, "Первые шаги");
  // The day loses its leading zero and the time of day is dropped.
  EXPECT_EQ(dto->PublishTime, "5 марта 2021");
  EXPECT_EQ(dto->Text, "<p>текст</p>");
  EXPECT_EQ(dto->Image, "/img/a.png");
  EXPECT_EQ(dto->MetaKeywords, "c++, шаги");
  EXPECT_EQ(dto->MetaDescription, "о первых шагах");

  // An absent text reaches the page as an empty string, so templates need no check for a missing
  // value.
  const auto bare = ConvertArticleModelToDTO(BareArticle());
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->Image, "");
  EXPECT_EQ(bare->MetaKeywords, "");
  EXPECT_EQ(bare->MetaDescription, "");
}

TEST(MapperArticleDTO, ListKeepsOrderAndFailsWholeOnOneBadDate) {
  models::Article second = BareArticle();
  second.ID = 8;
  // Fractions of a second are accepted in a stored time.
  second.PublishTime = "2021-12-31 23:59:59.5";
  const auto list = ConvertArticleModelsToDTO({FullArticle(), second});
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].ID, 7);
  EXPECT_EQ((*list)[1].ID, 8);
  EXPECT_EQ((*list)[1].PublishTime, "31 декабря 2021");

  // One unreadable date fails the whole list, even with good articles on both sides of it. The
  // error quotes the value, which is what lets the bad row be found.
  second.PublishTime = "0000-00-00 00:00:00";
  const auto failed = ConvertArticleModelsToDTO({FullArticle(), second, FullArticle()});
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().Text().find("0000-00-00 00:00:00"), std::string::npos);

  const auto empty = ConvertArticleModelsToDTO({});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(MapperArticleDTO, SingleArticleWithBadDateFails) {
  models::Article a = FullArticle();
  // A date without a time of day is refused here, although it is the very form the edit page uses.
  a.PublishTime = "2021-03-05";
  EXPECT_FALSE(ConvertArticleModelToDTO(a).has_value());
}

TEST(MapperPreviewDTO, ConvertsEachPreviewOrFailsWhole) {
  const auto list = ConvertArticlePreviewModelsToDTO(
      {Preview(1, "2021-03-05 10:00:00"), Preview(2, "1999-12-31 00:00:00")});
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 2u);
  const dto::ArticlePreviewDTO& first = (*list)[0];
  EXPECT_EQ(first.ID, 1);
  EXPECT_EQ(first.URL, "a1");
  EXPECT_EQ(first.Title, "T1");
  EXPECT_EQ(first.PublishTime, "5 марта 2021");
  EXPECT_EQ(first.PreviewText, "p");
  EXPECT_EQ(first.Image, "");
  EXPECT_EQ((*list)[1].PublishTime, "31 декабря 1999");

  // Only the "T" between date and time sets the second value apart from the good ones, and that is
  // enough to fail all three.
  const auto failed = ConvertArticlePreviewModelsToDTO({Preview(1, "2021-03-05 10:00:00"),
                                                        Preview(2, "2021-03-05T10:00:00"),
                                                        Preview(3, "2021-03-05 10:00:00")});
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().Text().find("2021-03-05T10:00:00"), std::string::npos);
}

TEST(MapperArticleForm, FillsTheEditFormFromAStoredArticle) {
  // Tag 3 is linked twice; the map of active tags is keyed by id, so it ends up there once.
  const std::vector<models::Tag> linked = {
      {.ID = 3, .Name = "a", .URL = "a"},
      {.ID = 5, .Name = "b", .URL = "b"},
      {.ID = 3, .Name = "a", .URL = "a"},
  };
  const auto form = ConvertArticleModelToForm(FullArticle(), linked);
  ASSERT_TRUE(form.has_value()) << form.error().Text();
  EXPECT_EQ(form->ID, 7);
  EXPECT_EQ(form->Title, "Первые шаги");
  EXPECT_EQ(form->URL, "first-steps");
  EXPECT_EQ(form->Text, "<p>текст</p>");
  EXPECT_TRUE(form->IsActive);
  EXPECT_EQ(form->Image, "/img/a.png");
  EXPECT_EQ(form->PreviewText, "коротко");
  EXPECT_EQ(form->MetaKeywords, "c++, шаги");
  EXPECT_EQ(form->MetaDescription, "о первых шагах");
  // The form holds the date alone, without the time of day.
  EXPECT_EQ(form->PublishTime, "2021-03-05");
  // The linked tags go into ActiveTags only; Tags, the list of ids as text, is left empty.
  EXPECT_TRUE(form->Tags.empty());
  EXPECT_EQ(form->ActiveTags, (std::map<std::int64_t, bool>{{3, true}, {5, true}}));

  const auto bare = ConvertArticleModelToForm(BareArticle(), {});
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->Image, "");
  EXPECT_EQ(bare->PreviewText, "");
  EXPECT_EQ(bare->MetaKeywords, "");
  EXPECT_EQ(bare->MetaDescription, "");
  EXPECT_TRUE(bare->ActiveTags.empty());

  models::Article bad = FullArticle();
  // The layout is right but 2021 was no leap year, so the date is checked against the calendar and
  // not just for its shape.
  bad.PublishTime = "2021-02-29 00:00:00";
  EXPECT_FALSE(ConvertArticleModelToForm(bad, linked).has_value());
}

// Only the empty string becomes an absent value. A single space is a value, and surrounding spaces
// are kept, so nothing is trimmed on the way to the model.
TEST(MapperArticleForm, OptionalTextsArePresentUnlessEmpty) {
  struct Case {
    std::string posted;
    models::OptionalText stored;
  };
  const Case cases[] = {{"", std::nullopt}, {" ", " "}, {"  текст ", "  текст "}};
  // The same posted text goes into all four optional fields, so each of them is held to the same
  // rule.
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.posted + "]");
    const models::ArticleForm f{.ID = 4,
                                .Title = "t",
                                .Image = c.posted,
                                .URL = "u",
                                .Text = "x",
                                .PreviewText = c.posted,
                                .MetaKeywords = c.posted,
                                .MetaDescription = c.posted,
                                .IsActive = true,
                                .PublishTime = "2021-03-05",
                                .Tags = {"3"},
                                .ActiveTags = {{3, true}}};
    const models::Article a = ConvertArticleFormToModel(f);
    EXPECT_EQ(a.PreviewText, c.stored);
    EXPECT_EQ(a.Image, c.stored);
    EXPECT_EQ(a.MetaKeywords, c.stored);
    EXPECT_EQ(a.MetaDescription, c.stored);
    EXPECT_EQ(a.ID, 4);
    EXPECT_EQ(a.Title, "t");
    EXPECT_EQ(a.URL, "u");
    EXPECT_EQ(a.Text, "x");
    EXPECT_TRUE(a.IsActive);
    EXPECT_EQ(a.PublishTime, "2021-03-05");
  }
}

// The date is copied without parsing or completing it, even when it is empty or in another layout,
// so checking it is up to the caller. A model made from a form may thus hold "2021-03-05", which
// ConvertArticleModelToDTO refuses for want of a time of day.
TEST(MapperArticleForm, PostedDateIsKeptAsPosted) {
  for (const char* posted : {"2021-03-05", "05.03.2021", ""}) {
    models::ArticleForm f;
    f.PublishTime = posted;
    EXPECT_EQ(ConvertArticleFormToModel(f).PublishTime, posted);
  }
}

}  // namespace
}  // namespace blog::mapper
