/*
 * Checks the Russian messages and field labels that GetDefaultTranslator registers. It takes a
 * validator and hands back a translator, and it touches both: the translator holds the texts,
 * while the validator gains the function that names fields in its failures. A test therefore
 * starts with a fresh validator, because registering a key a second time is an error.
 */
#include "internal/helpers/form_messages/form_messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace blog::form_messages {
namespace {

namespace form = platform::form;

// The last digits choose the noun: 21 takes the form of 1 and 104 that of 4, but 11, 12 and 111
// take the form of 5. The sign does not count, so -1 reads like 1.
TEST(RussianCardinal, PicksTheNounFormOfTheCount) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {1, "1 символ"},       {2, "2 символа"},
      {5, "5 символов"},     {11, "11 символов"},
      {12, "12 символов"},   {21, "21 символ"},
      {22, "22 символа"},    {25, "25 символов"},
      {111, "111 символов"}, {255, "255 символов"},
      {0, "0 символов"},     {104, "104 символа"},
      {-1, "-1 символ"},     {INT64_MIN, "-9223372036854775808 символов"},
  };
  form::Validator v;
  auto tr = GetDefaultTranslator(v);
  ASSERT_TRUE(tr) << tr.error().Text();
  for (const auto& [n, phrase] : cases) {
    EXPECT_EQ(tr->C(kMaxCountKey, std::to_string(n)), phrase) << n;
  }
  // A fraction takes a fourth form, which no whole number in the table gets.
  EXPECT_EQ(tr->C(kMaxCountKey, "1.5"), "1.5 символы");
}

TEST(GetDefaultTranslator, RegistersMessagesThenLabels) {
  form::Validator v;
  auto tr = GetDefaultTranslator(v);
  ASSERT_TRUE(tr) << tr.error().Text();
  EXPECT_EQ(tr->Locale(), "ru");
  const std::vector<std::string> label{"Поле"};
  EXPECT_EQ(tr->T("required", label), "Поле обязательное поле");
  EXPECT_EQ(tr->T("uri", label), "Поле должен быть URI");
  EXPECT_EQ(tr->T("max", {{"Поле", "9 символов"}}), "Поле должен содержать максимум 9 символов");

  // The label function now names fields by fieldNames, else by the field name.
  const std::string title, url;
  // Both strings are empty, so Required fails for both fields. "Title" has an entry in fieldNames,
  // "URL" has none and keeps its own name.
  const form::Rule required[] = {form::Required};
  const form::CheckedText fields[] = {{"Title", &title, required}, {"URL", &url, required}};
  const auto failures = v.Validate("ArticleForm", fields);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].label, "Название");
  EXPECT_EQ(failures[1].label, "URL");

  // Registering into a translator that already holds the message fails.
  EXPECT_TRUE(v.RegisterTranslation("required", *tr, "again"));
  EXPECT_TRUE(v.RegisterTranslation("email", *tr, "{0} email"));
}

TEST(FieldNames, LabelsByFieldNameAlone) {
  EXPECT_EQ(fieldNames.size(), 5u);
  EXPECT_EQ(Label("Tag"), "Тег");
  EXPECT_EQ(Label("Title"), "Название");
  EXPECT_EQ(Label("Image"), "Картинка");
  EXPECT_EQ(Label("PublishTime"), "Дата публикации");
  EXPECT_EQ(Label("Text"), "Текст");
  EXPECT_EQ(Label("PreviewText"), "PreviewText");
}

}  // namespace
}  // namespace blog::form_messages
