#include "internal/platform/html/escape.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform::html {

namespace {

// The characters that escaping replaces.
constexpr auto kSpecial = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("&<>\"'\0", 6)) t[c] = true;
  return t;
}();

// Where the next character that escaping replaces is, at or after `i`; s.size() if none.
// Sixteen bytes at a time, since page text mostly has none.
std::size_t NextSpecial(std::string_view s, std::size_t i) {
  using Bytes = char __attribute__((vector_size(16)));
  for (; i + 16 <= s.size(); i += 16) {
    Bytes v;
    std::memcpy(&v, s.data() + i, sizeof v);
    Bytes hit = (v == '&') | (v == '<') | (v == '>') | (v == '"') | (v == '\'') | (v == 0);
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  for (; i < s.size(); ++i) {
    if (kSpecial[static_cast<unsigned char>(s[i])]) return i;
  }
  return s.size();
}

std::string_view ReplacementOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&#34;";
    case '\'':
      return "&#39;";
    default:
      return "\xEF\xBF\xBD";
  }
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = NextSpecial(text, 0); i < text.size(); i = NextSpecial(text, run)) {
    out.append(text.data() + run, i - run);
    out.append(ReplacementOf(text[i]));
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

bool NeedsEscaping(std::string_view text) { return NextSpecial(text, 0) != text.size(); }

}  // namespace platform::html
