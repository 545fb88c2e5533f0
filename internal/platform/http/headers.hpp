#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// ASCII case-insensitive equality, as header names and schemes compare.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace platform::http
