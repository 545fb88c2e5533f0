/*
 * Ties the tag form's members to their names in a posted body and to their rules, and decodes a
 * body by that table.
 */
#include "internal/models/form_schema.hpp"
#include "internal/platform/form/decode.hpp"

namespace blog::models {

namespace form = platform::form;

// The parameter serves overload choice alone; the schema is a static shared by all calls.
const form::Schema<TagForm>& FormSchema(const TagForm&) {
  using F = TagForm;
  static const form::Schema<F> schema{"TagForm",
                                      {
                                          {"ID", "", &F::ID},
                                          {"Tag", "tag", &F::Tag, {form::Required, form::Max(255)}},
                                          {"URL", "url", &F::URL, {form::Required, form::Max(255)}},
                                      }};
  return schema;
}

platform::Error DecodeForm(std::string_view contentType, std::string_view body, TagForm& form) {
  return form::Decode(contentType, body, FormSchema(form), form);
}

}  // namespace blog::models
