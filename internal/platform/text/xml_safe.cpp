#include "internal/platform/text/xml_safe.hpp"

#include "internal/platform/text/utf8.hpp"

namespace platform::text {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}

std::string XmlSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const CodePoint cp = DecodeFirst(s);
    const char32_t c = cp.value;
    if (!cp.valid || c == 0xFFFE || c == 0xFFFF) {
      out += kReplacement;
    } else if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
      out.append(s.substr(0, cp.size));
    }
    s.remove_prefix(cp.size);
  }
  return out;
}

}  // namespace platform::text
