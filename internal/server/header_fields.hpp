#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "internal/platform/http/headers.hpp"

namespace blog::server {

// Header fields written as a list of name and value, in that order.
inline platform::http::Headers HeaderFields(
    std::initializer_list<std::pair<std::string_view, std::string_view>> list) {
  platform::http::Headers fields;
  for (const auto& [name, value] : list) fields.Add(name, value);
  return fields;
}

}  // namespace blog::server
