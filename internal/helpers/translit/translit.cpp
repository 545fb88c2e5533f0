/*
 * Walks UTF-8 text one code point at a time, replacing Russian letters from a table and copying
 * the raw bytes of everything else, invalid sequences included.
 */
#include "internal/helpers/translit/translit.hpp"

#include <array>

#include "internal/platform/text/utf8.hpp"

namespace blog::translit {

namespace {

// а to я, in the order of their code points.
constexpr std::array<std::string_view, 32> kLower{
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "y",    "k", "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya"};

}  // namespace

std::string ToLatin(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const platform::text::CodePoint cp = platform::text::DecodeFirst(text);
    const std::string_view raw = text.substr(0, cp.size);
    text.remove_prefix(cp.size);
    if (!cp.valid) {
      out += raw;
    } else if (cp.value >= U'а' && cp.value <= U'я') {
      out += kLower[cp.value - U'а'];
    } else if (cp.value >= U'А' && cp.value <= U'Я') {
      std::string latin(kLower[cp.value - U'А']);
      // Only the first letter is raised, so Щ gives "Shch"; the hard and soft signs have empty
      // spellings and nothing to raise.
      if (!latin.empty()) latin[0] = static_cast<char>(latin[0] - 'a' + 'A');
      out += latin;
    } else if (cp.value == U'ё') {
      // In Unicode ё lies outside the range а to я, so the table cannot cover it.
      out += "e";
    } else if (cp.value == U'Ё') {
      out += "E";
    } else {
      out += raw;
    }
  }
  return out;
}

}  // namespace blog::translit
