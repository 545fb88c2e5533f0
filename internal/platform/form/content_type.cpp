/*
 * Turns a Content-Type into a body kind and reads single parameters out of such a header.
 * Classification normalises the text first and then compares prefixes, so a parameter left behind
 * the type does not disturb it. Parameters are read from the header as sent, because lower-casing
 * would damage case-sensitive values such as a boundary.
 */
#include "internal/platform/form/content_type.hpp"

#include <array>
#include <utility>

#include "internal/platform/text/ascii.hpp"

namespace platform::form {

std::string NormaliseContentType(std::string_view contentType) {
  std::string type = text::LowerAscii(contentType);
  const auto plus = type.find('+');
  if (plus == std::string::npos) return type;
  const auto semicolon = type.find(';');
  // A missing ";" is npos, the largest value, so it never counts as lying before the "+".
  if (semicolon < plus) return type.substr(0, semicolon);
  const auto slash = type.find('/');
  if (slash == std::string::npos) return type;
  const auto suffixEnd = type.find(';', plus);
  // In "application/vnd.x+json; q=1" the "+" is at 17 and the ";" at 22, which leaves 4
  // characters, "json". Without a ";" the suffix runs to the end.
  const auto suffixSize = suffixEnd == std::string::npos ? std::string::npos : suffixEnd - plus - 1;
  return type.substr(0, slash + 1) + type.substr(plus + 1, suffixSize);
}

BodyKind ClassifyContentType(std::string_view contentType) {
  static constexpr std::array<std::pair<std::string_view, BodyKind>, 5> kPrefixes{{
      {"application/json", BodyKind::Json},
      {"application/x-www-form-urlencoded", BodyKind::UrlEncoded},
      {"multipart/form-data", BodyKind::Multipart},
      {"text/xml", BodyKind::Xml},
      {"application/xml", BodyKind::Xml},
  }};
  const std::string type = NormaliseContentType(contentType);
  for (const auto& [prefix, kind] : kPrefixes) {
    if (type.starts_with(prefix)) return kind;
  }
  return BodyKind::Unsupported;
}

std::optional<std::string> ContentTypeParam(std::string_view contentType, std::string_view name) {
  std::size_t i = contentType.find(';');
  while (i != std::string_view::npos && i < contentType.size()) {
    ++i;  // past ";"
    const auto eq = contentType.find('=', i);
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = text::TrimBlanks(contentType.substr(i, eq - i));
    std::size_t j = eq + 1;
    while (j < contentType.size() && (contentType[j] == ' ' || contentType[j] == '\t')) ++j;
    std::string value;
    if (j < contentType.size() && contentType[j] == '"') {
      // A backslash takes the next character literally, and a ";" inside the quotes belongs to the
      // value. The search for the next parameter therefore starts at the closing quote.
      for (++j; j < contentType.size() && contentType[j] != '"'; ++j) {
        if (contentType[j] == '\\' && j + 1 < contentType.size()) ++j;
        value += contentType[j];
      }
      if (j >= contentType.size()) return std::nullopt;  // unterminated quote
      i = contentType.find(';', j);
    } else {
      i = contentType.find(';', j);
      value = text::TrimBlanks(contentType.substr(j, i == std::string_view::npos ? i : i - j));
    }
    if (text::EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

}  // namespace platform::form
