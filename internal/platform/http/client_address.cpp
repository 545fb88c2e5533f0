#include "internal/platform/http/client_address.hpp"

#include "internal/platform/http/ip_address.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::http {

std::string_view ClientAddress(std::string_view peer, const Headers& headers,
                               std::string_view trustedProxy) {
  if (trustedProxy.empty() || peer != trustedProxy) return peer;
  // Split on every comma: the address has none, and no quoting a client sends may hide the
  // element the proxy appended after the last one.
  std::string_view last;
  for (const auto& [name, value] : headers.Fields()) {
    if (!EqualsIgnoreCase(name, "X-Forwarded-For")) continue;
    std::string_view rest = value;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view element = text::TrimBlanks(rest.substr(0, comma));
      if (!element.empty()) last = element;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return IsIpAddress(last) ? last : peer;
}

}  // namespace platform::http
