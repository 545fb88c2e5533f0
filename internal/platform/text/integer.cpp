/*
 * Strict decimal parsing over std::from_chars: a number counts only when it converts without error
 * and uses up the whole text.
 */
#include "internal/platform/text/integer.hpp"

#include <charconv>

namespace platform::text {

std::optional<std::int64_t> ParseInt64(std::string_view s) {
  // from_chars accepts "-" but no "+", so "+7" must become "7".
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-')) return std::nullopt;  // from_chars would take this second sign
  }
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

std::optional<std::uint16_t> ParsePort(std::string_view s) {
  std::uint16_t port = 0;
  // The 16-bit target makes from_chars reject 65536 and up.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
  if (ec != std::errc() || end != s.data() + s.size() || port == 0) return std::nullopt;
  return port;
}

}  // namespace platform::text
