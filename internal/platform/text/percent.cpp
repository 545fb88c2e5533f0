/*
 * Undoes percent-encoding in one pass over the bytes, with the caller choosing how a plus sign and
 * a malformed escape are treated.
 */
#include "internal/platform/text/percent.hpp"

#include "internal/platform/text/ascii.hpp"

namespace platform::text {

std::optional<std::string> PercentDecode(std::string_view s, Plus plus, BadEscape bad) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plus == Plus::Blank) {
      out += ' ';
      continue;
    }
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    const int hi = i + 2 < s.size() ? HexDigitValue(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? HexDigitValue(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      if (bad == BadEscape::Fails) return std::nullopt;
      // Only the "%" is consumed, so what follows is read afresh: "%%41" gives "%A".
      out += '%';
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace platform::text
