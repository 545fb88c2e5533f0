/*
 * Checks how the admin forms turn into the record values that templates read. ArticleForm is
 * checked in two parts, since ExpectRecord compares only integers, booleans and strings: the ten
 * scalar fields go through it, while the list of tags and the map of active tags are examined by
 * hand. TagForm has only scalars and is compared whole.
 */
#include "internal/models/form_values.hpp"

#include <gtest/gtest.h>

#include "tests/dto/record_fields.hpp"

namespace blog::models {
namespace {

using testfields::ExpectRecord;

TEST(ValuesForm, ArticleFormFieldsByName) {
  const ArticleForm f{.ID = 4,
                      .Title = "t",
                      .Image = "i",
                      .URL = "u",
                      .Text = "x",
                      .PreviewText = "p",
                      .MetaKeywords = "k",
                      .MetaDescription = "d",
                      .IsActive = true,
                      .PublishTime = "2021-03-05",
                      .Tags = {"5", "3"},
                      .ActiveTags = {{3, true}, {12, true}}};
  const platform::Value v = ToValue(f);

  // Tags and ActiveTags are checked apart below; the scalar fields come first, in this order.
  platform::Value scalars =
      platform::Value::Record(v.RecordType(), {v.AsFields().begin(), v.AsFields().end() - 2});
  // The text literals become std::string, not bool, in the variant of Field, so a text field must
  // also arrive as the String kind.
  ExpectRecord(scalars, "ArticleForm",
               {{"ID", std::int64_t{4}},
                {"Title", "t"},
                {"Image", "i"},
                {"URL", "u"},
                {"Text", "x"},
                {"PreviewText", "p"},
                {"MetaKeywords", "k"},
                {"MetaDescription", "d"},
                {"IsActive", true},
                {"PublishTime", "2021-03-05"}});

  // Ten scalars and the two containers. ExpectRecord's own assertions end only that helper, so
  // this one is needed to stop the test before positions 10 and 11 are read.
  ASSERT_EQ(v.AsFields().size(), 12u);
  EXPECT_EQ(v.AsFields()[10].first, "Tags");
  const platform::Value* tags = v.Find("Tags");
  ASSERT_NE(tags, nullptr);
  ASSERT_EQ(tags->kind(), platform::Value::Kind::List);
  ASSERT_EQ(tags->AsList().size(), 2u);
  EXPECT_EQ(tags->AsList()[0].AsString(), "5");
  EXPECT_EQ(tags->AsList()[1].AsString(), "3");

  EXPECT_EQ(v.AsFields()[11].first, "ActiveTags");
  const platform::Value* active = v.Find("ActiveTags");
  ASSERT_NE(active, nullptr);
  ASSERT_EQ(active->kind(), platform::Value::Kind::Map);
  EXPECT_EQ(active->AsMap().size(), 2u);
  // The map's keys are text: the form's integer id 3 is found as "3".
  for (const char* id : {"3", "12"}) {
    const platform::Value* chosen = active->Find(id);
    ASSERT_NE(chosen, nullptr) << id;
    EXPECT_TRUE(chosen->AsBool()) << id;
  }
  // Tag 5 is in Tags only; the posted list must not leak into the map of active tags.
  EXPECT_EQ(active->Find("5"), nullptr);
}

TEST(ValuesForm, TagFormFieldsByName) {
  ExpectRecord(ToValue(TagForm{.ID = 9, .Tag = "Сети", .URL = "net"}), "TagForm",
               {{"ID", std::int64_t{9}}, {"Tag", "Сети"}, {"URL", "net"}});
}

}  // namespace
}  // namespace blog::models
