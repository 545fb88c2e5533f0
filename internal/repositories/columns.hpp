#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace blog::repositories {

// "a.id, a.url": each column of a list such as "id, url" named through a table's alias.
inline std::string Qualified(std::string_view alias, std::string_view columns) {
  std::string out;
  for (std::size_t at = 0; at < columns.size();) {
    const std::size_t comma = std::min(columns.find(", ", at), columns.size());
    if (!out.empty()) out += ", ";
    out.append(alias).append(".").append(columns.substr(at, comma - at));
    at = comma + 2;
  }
  return out;
}

}  // namespace blog::repositories
