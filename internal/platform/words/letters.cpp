#include "internal/platform/words/letters.hpp"

namespace platform::words {

namespace {

bool In(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Blocks of upper- and lower-case pairs that alternate: the upper case on even code points
// (or odd ones where `oddUpper`).
char32_t AlternatingLower(char32_t c, bool oddUpper) {
  return (c % 2 == 1) == oddUpper ? c + 1 : c;
}

char32_t LatinLower(char32_t c) {
  if (In(c, 'A', 'Z')) return c + 32;
  if (In(c, 0xC0, 0xDE) && c != 0xD7) return c + 32;
  if (In(c, 0x100, 0x137) && c != 0x130) return AlternatingLower(c, false);
  if (c == 0x130) return 'i';
  if (In(c, 0x139, 0x148)) return AlternatingLower(c, true);
  if (In(c, 0x14A, 0x177)) return AlternatingLower(c, false);
  if (c == 0x178) return 0xFF;
  if (In(c, 0x179, 0x17E)) return AlternatingLower(c, true);
  return c;
}

char32_t GreekLower(char32_t c) {
  if (In(c, 0x391, 0x3A9) && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;
  if (In(c, 0x388, 0x38A)) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (In(c, 0x38E, 0x38F)) return c + 63;
  if (c == 0x3C2) return 0x3C3;  // final sigma
  return c;
}

char32_t CyrillicLower(char32_t c) {
  if (In(c, 0x410, 0x42F)) return c + 32;
  if (In(c, 0x400, 0x40F)) return c + 80;
  if (In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF) || In(c, 0x4D0, 0x52F))
    return AlternatingLower(c, false);
  if (c == 0x4C0) return 0x4CF;
  if (In(c, 0x4C1, 0x4CE)) return AlternatingLower(c, true);
  return c;
}

}  // namespace

CharClass Classify(char32_t c) {
  if (c < 0x80) {
    const bool alnum = In(c, '0', '9') || In(c, 'a', 'z') || In(c, 'A', 'Z');
    return alnum ? CharClass::Letter : CharClass::Separator;
  }
  if (c == 0xAD || In(c, 0x300, 0x36F) || c == 0x200C || c == 0x200D || In(c, 0xFE00, 0xFE0F))
    return CharClass::Ignorable;
  // Latin-1 punctuation and signs, general punctuation to the miscellaneous symbols and
  // arrows, supplemental and CJK punctuation, specials, private use, emoji and pictographs.
  if (In(c, 0x80, 0xBF) || c == 0xD7 || c == 0xF7 || In(c, 0x2000, 0x2BFF) ||
      In(c, 0x2E00, 0x2E7F) || In(c, 0x3000, 0x303F) || In(c, 0xE000, 0xF8FF) ||
      In(c, 0xFFF0, 0xFFFF) || In(c, 0x1F000, 0x1FAFF))
    return CharClass::Separator;
  return CharClass::Letter;
}

char32_t FoldLetter(char32_t c) {
  if (c < 0x250) return LatinLower(c);
  if (In(c, 0x370, 0x3FF)) return GreekLower(c);
  if (In(c, 0x400, 0x52F)) {
    const char32_t lower = CyrillicLower(c);
    return lower == 0x451 ? 0x435 : lower;
  }
  return c;
}

}  // namespace platform::words
