#pragma once

#include <string>
#include <string_view>

#include "internal/platform/http/headers.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::http {

// Every field of that name, in order, joined into one list by ", " (a list may be split over
// several lines of the same field).
std::string CombinedField(const Headers& headers, std::string_view name);

// Calls `each` with every element of a comma-separated list, blanks around it removed and
// empty elements skipped. A comma inside a quoted string does not split.
template <class Each>
void ForEachElement(std::string_view list, Each each) {
  auto emit = [&](std::string_view element) {
    element = text::TrimBlanks(element);
    if (!element.empty()) each(element);
  };
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      emit(list.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < list.size()) emit(list.substr(start));
}

}  // namespace platform::http
