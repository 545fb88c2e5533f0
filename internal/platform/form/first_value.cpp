/*
 * Looks one key up in the query string and then in a form body, which is parsed only if the query
 * gave nothing. JSON, XML and unsupported bodies yield the empty text.
 */
#include "internal/platform/form/first_value.hpp"

#include <optional>

#include "internal/platform/form/content_type.hpp"
#include "internal/platform/form/multipart.hpp"
#include "internal/platform/form/urlencoded.hpp"

namespace platform::form {
namespace {

std::string FirstOf(const Pairs& pairs, std::string_view key) {
  // The first match ends the search even when its value is empty, so a later pair with the same
  // key is not consulted.
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return {};
}

}  // namespace

std::string FirstValue(std::string_view rawQuery, std::string_view contentType,
                       std::string_view body, std::string_view key) {
  if (std::string v = FirstOf(ParseUrlEncoded(rawQuery), key); !v.empty()) return v;
  switch (ClassifyContentType(contentType)) {
    case BodyKind::UrlEncoded:
      return FirstOf(ParseUrlEncoded(body), key);
    case BodyKind::Multipart:
      if (auto parts = ParseMultipart(contentType, body)) return FirstOf(*parts, key);
      return {};
    default:
      return {};
  }
}

}  // namespace platform::form
