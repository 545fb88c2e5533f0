#include "internal/platform/text/unicode_space.hpp"

#include "internal/platform/text/utf8.hpp"

namespace platform::text {
namespace {

// Whether c has the Unicode White_Space property.
bool IsUnicodeSpace(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case U'\u0085':
    case U'\u00A0':
    case U'\u1680':
    case U'\u2028':
    case U'\u2029':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000':
      return true;
    default:
      return c >= U'\u2000' && c <= U'\u200A';
  }
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the white-space character that s starts with, or 0.
std::size_t LeadingSpace(std::string_view s) {
  if (s.empty()) return 0;
  const CodePoint first = DecodeFirst(s);
  return first.valid && IsUnicodeSpace(first.value) ? first.size : 0;
}

// The length of the white-space character that s ends with, or 0.
std::size_t TrailingSpace(std::string_view s) {
  std::size_t start = s.size();
  while (start > 0 && s.size() - start < 4) {
    --start;
    if (!IsContinuation(s[start])) break;
  }
  const std::string_view last = s.substr(start);
  const std::size_t n = LeadingSpace(last);
  return n == last.size() ? n : 0;
}

}  // namespace

std::string_view TrimUnicodeSpace(std::string_view s) {
  for (std::size_t n = LeadingSpace(s); n > 0; n = LeadingSpace(s)) s.remove_prefix(n);
  for (std::size_t n = TrailingSpace(s); n > 0; n = TrailingSpace(s)) s.remove_suffix(n);
  return s;
}

}  // namespace platform::text
