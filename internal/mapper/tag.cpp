/*
 * Converts tags for pages and from the administration form: the view conversions clean both texts
 * with XmlSafe, while the form's texts reach the model unchanged.
 */
#include "internal/mapper/tag.hpp"

#include "internal/platform/text/xml_safe.hpp"

namespace blog::mapper {

std::vector<dto::TagDTO> ConvertTagModelsToDTO(const std::vector<models::Tag>& m) {
  std::vector<dto::TagDTO> out;
  out.reserve(m.size());
  for (const models::Tag& t : m) {
    out.push_back({.ID = t.ID,
                   .URL = platform::text::XmlSafe(t.URL),
                   .Tag = platform::text::XmlSafe(t.Name)});
  }
  return out;
}

std::vector<models::Tag> WithShowableText(std::vector<models::Tag> m) {
  for (models::Tag& t : m) {
    t.URL = platform::text::XmlSafe(t.URL);
    t.Name = platform::text::XmlSafe(t.Name);
  }
  return m;
}

models::Tag ConvertTagFormToModel(const models::TagForm& form) {
  // The display name changes its member here, from Tag in the form to Name in the model.
  return {.ID = form.ID, .Name = form.Tag, .URL = form.URL};
}

}  // namespace blog::mapper
