/*
 * Ties each article form member to its name in a posted body and to the rules for its value, and
 * decodes a body by that table.
 */
#include "internal/models/form_schema.hpp"
#include "internal/platform/form/decode.hpp"

namespace blog::models {

namespace form = platform::form;

// The argument only selects the overload by its type; its value is not read.
const form::Schema<ArticleForm>& FormSchema(const ArticleForm&) {
  using F = ArticleForm;
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const form::Schema<F> schema{
      "ArticleForm",
      {
          {"ID", "", &F::ID},
          {"Title", "title", &F::Title, {form::Required, form::Max(255)}},
          {"Image", "image", &F::Image, {form::Uri, form::Max(255)}},
          {"URL", "url", &F::URL, {form::Required, form::Max(255)}},
          {"Text", "text", &F::Text, {form::Required}},
          {"PreviewText", "preview_text", &F::PreviewText, {form::Max(255)}},
          {"MetaKeywords", "meta_keywords", &F::MetaKeywords, {form::Max(255)}},
          {"MetaDescription", "meta_description", &F::MetaDescription, {form::Max(255)}},
          {"IsActive", "is_active", &F::IsActive},
          {"PublishTime", "publish_time", &F::PublishTime, {form::Required}},
          {"Tags", "tag", &F::Tags},
      }};
  return schema;
}

// The form is passed on twice: to pick the schema by type, and as the record to fill.
platform::Error DecodeForm(std::string_view contentType, std::string_view body, ArticleForm& form) {
  return form::Decode(contentType, body, FormSchema(form), form);
}

}  // namespace blog::models
