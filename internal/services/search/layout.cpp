/*
 * Rereads a text as if typed on the other keyboard layout, by looking each character up in one
 * table and taking the one at the same position in the other. A first pass picks a single
 * direction for the whole text, and a second one converts it.
 */
#include "internal/services/search/layout.hpp"

#include "internal/platform/text/utf8.hpp"

namespace blog::search {

namespace {

// The keys of the two layouts, in the same order: lower case, then upper case.
constexpr std::string_view kLatin =
    "qwertyuiop[]asdfghjkl;'zxcvbnm,.`QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~";
// Position links the tables, so both must stay 66 long and in step: "q" and "й" are both at 0.
// UTF-32 gives each letter one element.
constexpr std::u32string_view kCyrillic =
    U"йцукенгшщзхъфывапролджэячсмитьбюёЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";

bool IsCyrillic(char32_t c) { return c >= 0x400 && c <= 0x4FF; }

}  // namespace

std::string OtherLayout(std::string_view text) {
  bool cyrillic = false;
  for (std::string_view rest = text; !rest.empty();) {
    const platform::text::CodePoint cp = platform::text::DecodeFirst(rest);
    if (cp.valid && IsCyrillic(cp.value)) cyrillic = true;
    rest.remove_prefix(cp.size);
  }
  std::string out;
  for (std::string_view rest = text; !rest.empty();) {
    const platform::text::CodePoint cp = platform::text::DecodeFirst(rest);
    const std::string_view bytes = rest.substr(0, cp.size);
    rest.remove_prefix(cp.size);
    if (!cp.valid) {
      out += bytes;
      continue;
    }
    if (cyrillic) {
      const std::size_t at = kCyrillic.find(cp.value);
      if (at != std::u32string_view::npos) {
        out += kLatin[at];
        continue;
      }
    } else if (cp.value < 0x80) {
      // The test for ASCII above keeps this cast from cutting a larger code point down to an
      // unrelated key.
      const std::size_t at = kLatin.find(static_cast<char>(cp.value));
      if (at != std::string_view::npos) {
        out += platform::text::EncodeUtf8(kCyrillic[at]);
        continue;
      }
    }
    out += bytes;
  }
  return out;
}

}  // namespace blog::search
