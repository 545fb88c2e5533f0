/*
 * Lower-cases, compares and trims text by ASCII rules alone: bytes outside A to Z, UTF-8 sequences
 * included, keep their value whatever the locale.
 */
#pragma once

#include <string>
#include <string_view>

namespace platform::form {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

inline bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

inline std::string_view TrimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  // Empty or all-blank text ends here, so the length below is computed from two real positions.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace platform::form
