/*
 * Maps methods to and from their names through one table indexed by the enum's value, so kNames
 * must keep the order of Method's enumerators.
 */
#include "internal/platform/http/method.hpp"

namespace platform::http {

namespace {
constexpr std::array<std::string_view, kMethodCount> kNames = {
    "GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};
}

std::string_view MethodName(Method m) { return kNames[static_cast<std::size_t>(m)]; }

std::optional<Method> ParseMethod(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Method>(i);
  }
  return std::nullopt;
}

}  // namespace platform::http
