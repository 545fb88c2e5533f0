/*
 * Builds search page addresses, leaving out each parameter that has its default value, so that
 * equal searches get equal addresses.
 */
#include "internal/services/handler/search_address.hpp"

namespace blog::handler {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string FormEncode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    // Where char is signed, a byte of UTF-8 text would be negative and index outside kHex. As
    // unsigned, 0xD0 splits into 13 and 0 and gives "%D0".
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string SearchAddress(std::string_view query, std::int64_t page, SearchScope scope) {
  std::string out = "/search";
  const auto add = [&](std::string_view key, std::string_view value) {
    // 7 is the length of "/search": nothing has been added yet, so this parameter opens the query
    // string.
    out += out.size() == 7 ? '?' : '&';
    out += key;
    out += '=';
    out += value;
  };
  if (!query.empty()) add("q", FormEncode(query));
  if (!scope.tag.empty()) add("tag", FormEncode(scope.tag));
  if (scope.asTyped) add("typed", "1");
  if (page > 1) add("page", std::to_string(page));
  return out;
}

}  // namespace blog::handler
