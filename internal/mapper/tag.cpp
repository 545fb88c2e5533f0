/*
 * Copies tags between their stored, shown and posted records; the display name is Name in the
 * model and Tag in the others.
 */
#include "internal/mapper/tag.hpp"

namespace blog::mapper {

std::vector<dto::TagDTO> ConvertTagModelsToDTO(const std::vector<models::Tag>& m) {
  std::vector<dto::TagDTO> out;
  out.reserve(m.size());
  for (const models::Tag& t : m) out.push_back({.ID = t.ID, .URL = t.URL, .Tag = t.Name});
  return out;
}

models::Tag ConvertTagFormToModel(const models::TagForm& form) {
  return {.ID = form.ID, .Name = form.Tag, .URL = form.URL};
}

}  // namespace blog::mapper
