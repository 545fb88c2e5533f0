/*
 * Trims white space from both ends of UTF-8 text by code point, not by byte. Each end is handled
 * alike: cut out one sequence, decode it, and drop it if it is a space. The first piece that fails
 * to decode or is no space stops that side.
 */
#include "internal/services/mailer/unicode_space.hpp"

#include <optional>

namespace blog::mailer {
namespace {

bool IsSpace(char32_t c) {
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

// The code point that fills s exactly, if s is one well-formed UTF-8 sequence.
std::optional<char32_t> Decode(std::string_view s) {
  if (s.empty()) return std::nullopt;
  auto b0 = static_cast<unsigned char>(s[0]);
  // The lead byte's high bits give the length; 0 marks a byte that cannot start a sequence.
  std::size_t length = b0 < 0x80           ? 1
                       : (b0 >> 5) == 0x6  ? 2
                       : (b0 >> 4) == 0xE  ? 3
                       : (b0 >> 3) == 0x1E ? 4
                                           : 0;
  if (length == 0 || length != s.size()) return std::nullopt;
  // The mask keeps the lead byte's payload: for C2 A0 it is 0x1F, leaving 2, and the loop makes (2
  // << 6) | 0x20 = 0xA0.
  char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

// A bad lead byte counts as 1 here, leaving its rejection to Decode.
std::size_t SequenceLength(unsigned char b0) {
  return b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
}

}  // namespace

// The result points into the caller's buffer, which must outlive it.
std::string_view TrimUnicodeSpace(std::string_view s) {
  while (!s.empty()) {
    std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(s[0])), s.size());
    auto c = Decode(s.substr(0, n));
    if (!c || !IsSpace(*c)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    // Steps back over at most three continuation bytes, as a sequence has four bytes at most.
    while (start > 0 && s.size() - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
      --start;
    }
    auto c = Decode(s.substr(start));
    if (!c || !IsSpace(*c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

}  // namespace blog::mailer
