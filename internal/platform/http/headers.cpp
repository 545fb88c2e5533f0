/*
 * Keeps the fields in one vector searched from the front, so order and repeated names survive and
 * a lookup takes time in proportion to the number of fields.
 */
#include "internal/platform/http/headers.hpp"

#include <algorithm>

namespace platform::http {

std::string_view Headers::Get(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (EqualsIgnoreCase(n, name)) return v;
  }
  return {};
}

bool Headers::Has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const Field& f) { return EqualsIgnoreCase(f.first, name); });
}

void Headers::Set(std::string_view name, std::string_view value) {
  // The new field goes to the end, not to the old one's place. `name` and `value` must not point
  // into this object's fields, which Erase moves or destroys before Add copies them.
  Erase(name);
  Add(name, value);
}

void Headers::Add(std::string_view name, std::string_view value) {
  // A response gathers about eight fields: room for them at once rather than four regrowths.
  if (fields_.empty()) fields_.reserve(8);
  fields_.emplace_back(std::string(name), std::string(value));
}

void Headers::Erase(std::string_view name) {
  std::erase_if(fields_, [&](const Field& f) { return EqualsIgnoreCase(f.first, name); });
}

}  // namespace platform::http
