/*
 * Picks the reader for a request body by its Content-Type and fills the bound fields from it.
 * URL-encoded and multipart bodies are both reduced to pairs, which are grouped by key and stored
 * one group at a time. JSON and XML bodies go straight to readers that match and store by
 * themselves.
 */
#include "internal/platform/form/decode.hpp"

#include <string>
#include <vector>

#include "internal/platform/form/bodies.hpp"
#include "internal/platform/form/content_type.hpp"
#include "internal/platform/form/multipart.hpp"
#include "internal/platform/form/quote.hpp"
#include "internal/platform/form/store.hpp"
#include "internal/platform/form/urlencoded.hpp"

namespace platform::form {
namespace {

// Needs at least one key, since it names the first. Three failed keys give "(and 2 other errors)".
Error ConversionError(const std::vector<std::string>& failedKeys) {
  std::string text = "schema: error converting value for " + Quote(failedKeys.front());
  if (failedKeys.size() == 2) {
    text += " (and 1 other error)";
  } else if (failedKeys.size() > 2) {
    text += " (and " + std::to_string(failedKeys.size() - 1) + " other errors)";
  }
  return Error(std::move(text));
}

Error StorePairs(Pairs pairs, std::span<const BoundField> fields) {
  std::vector<std::string> failedKeys;
  for (auto& [key, values] : GroupByKey(std::move(pairs))) {
    // A key that matches no field is skipped without an error.
    const BoundField* field = FindField(fields, key, MatchBy::FormName);
    if (field && !Store(*field, std::move(values))) failedKeys.push_back(key);
  }
  return failedKeys.empty() ? Error{} : ConversionError(failedKeys);
}

}  // namespace

Error Decode(std::string_view contentType, std::string_view body,
             std::span<const BoundField> fields) {
  switch (ClassifyContentType(contentType)) {
    case BodyKind::UrlEncoded: {
      Pairs pairs = ParseUrlEncoded(body);
      // Folding comes before grouping, so that keys which fold to the same text share one list of
      // values.
      for (auto& pair : pairs) pair.first = FoldBrackets(pair.first);
      return StorePairs(std::move(pairs), fields);
    }
    case BodyKind::Multipart: {
      auto parts = ParseMultipart(contentType, body);
      if (!parts) return parts.error();
      return StorePairs(std::move(*parts), fields);
    }
    case BodyKind::Json:
      return DecodeJson(body, fields);
    case BodyKind::Xml:
      return DecodeXml(body, fields);
    case BodyKind::Unsupported:
      break;
  }
  return Error::Status(422, "Unprocessable Entity");
}

}  // namespace platform::form
