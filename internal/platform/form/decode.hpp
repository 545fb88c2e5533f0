#pragma once

#include <span>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/form/schema.hpp"

namespace platform::form {

// Fills a record from a request body chosen by its Content-Type (see ClassifyContentType):
// URL-encoded and multipart bodies by form names, JSON objects and XML documents by field
// names; any other type is the status error 422 "Unprocessable Entity". Fields the body does
// not name keep their values. For form bodies every key is processed, values that convert
// are stored, and the keys whose values do not convert give one error:
//   schema: error converting value for "is_active" (and 1 other error)
Error Decode(std::string_view contentType, std::string_view body,
             std::span<const BoundField> fields);

template <class R>
Error Decode(std::string_view contentType, std::string_view body, const Schema<R>& schema,
             R& record) {
  return Decode(contentType, body, schema.Bind(record));
}

}  // namespace platform::form
