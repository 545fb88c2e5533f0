/*
 * Joins repeated header lines into one list, so that callers parse a split field once.
 */
#include "internal/platform/http/field_list.hpp"

namespace platform::http {

std::string CombinedField(const Headers& headers, std::string_view name) {
  std::string list;
  for (const auto& [n, v] : headers.Fields()) {
    if (!EqualsIgnoreCase(n, name)) continue;
    if (!list.empty()) list += ", ";
    list += v;
  }
  return list;
}

}  // namespace platform::http
