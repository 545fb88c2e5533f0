/*
 * Builds a handler that sets a fixed list of headers on the response before running the next.
 */
#include "internal/platform/http/layers.hpp"

namespace platform::http {

Handler WithHeaders(Headers headers) {
  return [headers = std::move(headers)](Context& ctx) -> platform::Error {
    for (const auto& [name, value] : headers.Fields()) ctx.Res().SetHeader(name, value);
    return ctx.Next();
  };
}

}  // namespace platform::http
