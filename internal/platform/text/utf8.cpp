/*
 * Converts between UTF-8 bytes and code points. Decoding looks at one sequence at the front of the
 * text and gives its length, by which a caller steps forward; a malformed byte still has length
 * one, so such a walk moves on.
 */
#include "internal/platform/text/utf8.hpp"

namespace platform::text {

// Reads s[0] at once, so s must not be empty.
CodePoint DecodeFirst(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const CodePoint stray{byte(0), 1, false};
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};

  std::size_t size;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3, c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4, c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return stray;
  }
  // A sequence cut off by the end of the text counts as a stray first byte.
  if (s.size() < size) return stray;
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char b = byte(i);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return stray;
    // Each further byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives U+00E9.
    c = (c << 6) | (b & 0x3F);
  }
  return {c, size, true};
}

std::size_t CountCharacters(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(DecodeFirst(s).size);
    ++n;
  }
  return n;
}

// Does not check c: a surrogate would be encoded like its neighbours.
std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace platform::text
