/*
 * Checks the messages a form page shows for a posted body, along the whole path from the body to
 * the texts. Post decodes the body into a form, validates the form and has FormatValidateErrors
 * turn the failures into a map from "Form.Field" to a Russian sentence. The last test builds
 * failures by hand as well, to reach labels that the real forms do not have. Validator and
 * translator belong together: the labels come from the former, the sentences from the latter.
 */
#include "internal/helpers/validate/validate.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "internal/helpers/form_messages/form_messages.hpp"
#include "internal/models/form_schema.hpp"

namespace blog::validate {
namespace {

using Messages = std::map<std::string, std::string>;
using models::ArticleForm;
using models::TagForm;

// The whole path of a form page: validator, translator, decoding, validation, messages.
template <class Form>
Messages Post(std::string_view body, Form form = {}) {
  // The translator is made before Validate runs, because making it also gives the validator its
  // Russian labels.
  platform::form::Validator v;
  auto tr = form_messages::GetDefaultTranslator(v);
  EXPECT_TRUE(tr);
  // DecodeForm returns an error, so false means the body was decoded.
  EXPECT_FALSE(models::DecodeForm("application/x-www-form-urlencoded", body, form));
  return FormatValidateErrors(v.Validate(form), *tr);
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A body that passes every rule. Cases append a key a second time to break one field: the later
// value is the one that gets validated.
constexpr std::string_view kValid =
    "title=T&image=/i.png&url=u&text=x&publish_time=2021-03-05&preview_text=p";

TEST(FormatValidateErrors, MessagesOfEveryKey) {
  // The letter takes two bytes in UTF-8, so 255 of them are 510 bytes and still pass: the limit
  // counts characters.
  const std::string ya255 = Repeat("%D1%8F", 255), ya256 = Repeat("%D1%8F", 256);
  // The leading slash makes this a valid URI, so its 300 characters fail on length alone. The same
  // length without the slash is reported only as no URI.
  const std::string long300 = "/" + std::string(299, 'a');
  const std::string max = " должен содержать максимум 255 символов";
  const struct {
    std::string body;
    Messages want;
  } cases[] = {
      {"",
       {{"ArticleForm.Title", "Название обязательное поле"},
        {"ArticleForm.Image", "Картинка должен быть URI"},
        {"ArticleForm.URL", "URL обязательное поле"},
        {"ArticleForm.Text", "Текст обязательное поле"},
        {"ArticleForm.PublishTime", "Дата публикации обязательное поле"}}},
      {std::string(kValid), {}},
      {std::string(kValid) + "&title=" + ya255 + "&url=+++&text=+", {}},
      {std::string(kValid) + "&title=" + ya256 + "&url=" + ya256,
       {{"ArticleForm.Title", "Название" + max}, {"ArticleForm.URL", "URL" + max}}},
      {std::string(kValid) + "&image=" + std::string(300, 'a'),
       {{"ArticleForm.Image", "Картинка должен быть URI"}}},
      {std::string(kValid) + "&image=" + long300, {{"ArticleForm.Image", "Картинка" + max}}},
      {std::string(kValid) + "&image=" + "%2F" + ya255, {{"ArticleForm.Image", "Картинка" + max}}},
      {std::string(kValid) + "&preview_text=" + ya256 + "&meta_keywords=" + ya256 +
           "&meta_description=" + std::string(256, 'd'),
       {{"ArticleForm.PreviewText", "PreviewText" + max},
        {"ArticleForm.MetaKeywords", "MetaKeywords" + max},
        {"ArticleForm.MetaDescription", "MetaDescription" + max}}},
      {std::string(kValid) + "&title=" + Repeat("%FF", 256),
       {{"ArticleForm.Title", "Название" + max}}},
  };
  // Spaces satisfy the required rule: "+++" decodes to three spaces and the URL passes. In the
  // "%FF" case each invalid byte counts as one character, so 256 of them are one too many.
  for (const auto& c : cases) {
    EXPECT_EQ(Post<ArticleForm>(c.body), c.want) << c.body.substr(0, 120);
  }

  EXPECT_EQ(Post<TagForm>(""), (Messages{{"TagForm.Tag", "Тег обязательное поле"},
                                         {"TagForm.URL", "URL обязательное поле"}}));
  EXPECT_EQ(Post<TagForm>("tag=" + ya256 + "&url=" + std::string(256, 'u')),
            (Messages{{"TagForm.Tag", "Тег" + max}, {"TagForm.URL", "URL" + max}}));
  EXPECT_EQ(Post<TagForm>("tag=" + ya255 + "&url=%20"), Messages{});
  // Keys the body lacks keep the stored values, which are then validated as they stand.
  EXPECT_EQ(Post<TagForm>("url=x", TagForm{.ID = 1, .Tag = "stored", .URL = ""}), Messages{});
}

// The image of 300 letters breaks two rules, the URI one and the length one, but yields a single
// failure.
TEST(FormatValidateErrors, FailuresInFieldOrderAndFirstCharacterUpperCased) {
  ArticleForm form;
  form.Image = std::string(300, 'a');
  platform::form::Validator v;
  auto tr = form_messages::GetDefaultTranslator(v);
  ASSERT_TRUE(tr);
  const auto failures = v.Validate(form);
  // Title, Image, URL, Text and PublishTime, in that order; the other fields may be empty.
  ASSERT_EQ(failures.size(), 5u);
  EXPECT_EQ(failures[1].rule, "uri");  // the first failing rule of a field ends its checks
  EXPECT_EQ(failures[1].key, "ArticleForm.Image");
  EXPECT_EQ(failures[1].label, "Картинка");
  EXPECT_EQ(failures[3].field, "Text");
  EXPECT_EQ(failures[4].field, "PublishTime");

  // Labels that begin in lower case are capitalised by the Unicode mapping.
  const platform::form::Failure raw[] = {
      {"max", "21", "a", "ёж", "R.a"},
      {"required", "", "b", "éclair", "R.b"},
      {"uri", "", "c", "\xFFx", "R.c"},
  };
  // The label "\xFFx" begins with a byte that is no character, so it is passed on unchanged. The
  // count 21 takes the singular noun.
  EXPECT_EQ(FormatValidateErrors(raw, *tr),
            (Messages{{"R.a", "Ёж должен содержать максимум 21 символ"},
                      {"R.b", "Éclair обязательное поле"},
                      {"R.c", "\xFFx должен быть URI"}}));
  EXPECT_TRUE(FormatValidateErrors({}, *tr).empty());
}

}  // namespace
}  // namespace blog::validate
