/*
 * Decodes the one character reference that may stand at the start of a text. DecodeReference finds
 * the semicolon and cuts out the body before it; a body that begins with "#" goes to Numeric,
 * another is looked up in kNamed. Either way the length reported counts the ampersand and the
 * semicolon, and a default result, with length 0, stands for failure.
 */
#include "internal/platform/html/entities.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "internal/platform/text/utf8.hpp"

namespace platform::html {

namespace {

// The named references that show up in hand-written articles.
constexpr std::array<std::pair<std::string_view, char32_t>, 36> kNamed{{
    {"amp", U'&'},     {"lt", U'<'},       {"gt", U'>'},      {"quot", U'"'},     {"apos", U'\''},
    {"nbsp", 0xA0},    {"shy", 0xAD},      {"ndash", 0x2013}, {"mdash", 0x2014},  {"minus", 0x2212},
    {"laquo", 0xAB},   {"raquo", 0xBB},    {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C}, {"rdquo", 0x201D},  {"bdquo", 0x201E}, {"hellip", 0x2026}, {"bull", 0x2022},
    {"middot", 0xB7},  {"copy", 0xA9},     {"reg", 0xAE},     {"trade", 0x2122},  {"deg", 0xB0},
    {"plusmn", 0xB1},  {"times", 0xD7},    {"divide", 0xF7},  {"euro", 0x20AC},   {"larr", 0x2190},
    {"rarr", 0x2192},  {"thinsp", 0x2009}, {"ensp", 0x2002},  {"emsp", 0x2003},   {"zwnj", 0x200C},
    {"zwj", 0x200D},
}};

// Browsers read references to the C1 controls as the characters Windows-1252 puts there;
// 0 where they keep the number.
constexpr std::array<char32_t, 32> kWindows1252{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The highest index at which the semicolon may stand: "&#1234567890;" has it at 12 and is still
// read, one more digit and it is not.
constexpr std::size_t kLongestReference = 12;

bool IsDigit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

DecodedReference Numeric(std::string_view body, std::size_t length) {
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return {};
  std::uint32_t value = 0;
  for (char c : digits) {
    if (!IsDigit(c, hex)) return {};
    // In ASCII the digits sort before the letters, and `| 0x20` folds upper case to lower: 'F'
    // becomes 'f', which gives 15.
    const std::uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    // Past 0x10FFFF the value stands still, so a long number cannot wrap round to a valid
    // character; the remaining digits are still checked.
    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
  }
  // Nothing a reader could see: NUL, surrogates and beyond Unicode become the replacement mark.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
  // "&#150;" is 0x96, entry 22 of the table, and so comes out as U+2013.
  if (value >= 0x80 && value < 0x80 + kWindows1252.size() && kWindows1252[value - 0x80] != 0)
    value = kWindows1252[value - 0x80];
  return {text::EncodeUtf8(value), length};
}

}  // namespace

DecodedReference DecodeReference(std::string_view text) {
  if (text.size() < 3 || text[0] != '&') return {};
  const auto semicolon = text.find(';', 1);
  if (semicolon == std::string_view::npos || semicolon > kLongestReference) return {};
  const std::string_view body = text.substr(1, semicolon - 1);
  if (body.empty()) return {};
  if (body[0] == '#') return Numeric(body, semicolon + 1);
  for (const auto& [name, value] : kNamed) {
    if (name == body) return {text::EncodeUtf8(value), semicolon + 1};
  }
  return {};
}

}  // namespace platform::html
