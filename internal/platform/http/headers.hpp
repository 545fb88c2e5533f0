#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/text/ascii.hpp"

namespace platform::http {

// Header fields in the order they were added; names compare without regard to ASCII case.
// A name may occur more than once (Vary, Set-Cookie).
class Headers {
 public:
  using Field = std::pair<std::string, std::string>;

  // The first field of that name; "" when there is none.
  std::string_view Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Replaces every field of that name with one field.
  void Set(std::string_view name, std::string_view value);
  // Adds a field, keeping those of the same name.
  void Add(std::string_view name, std::string_view value);
  void Erase(std::string_view name);
  void Clear() { fields_.clear(); }

  const std::vector<Field>& Fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

// Header names and schemes compare without regard to ASCII case.
using text::EqualsIgnoreCase;

}  // namespace platform::http
