#pragma once

namespace platform::words {

// What a code point is to the word splitter.
enum class CharClass {
  Separator,  // ends a word
  Letter,     // letters and digits of any script
  Ignorable,  // inside a word but not part of it: combining accents, the soft hyphen, joiners
};
CharClass Classify(char32_t c);

// The lower-case form of a letter of the Latin, Greek or Cyrillic alphabets (other code points
// are returned as they are), with the Cyrillic io (U+0451) folded into ie (U+0435), as most
// Russian text writes it.
char32_t FoldLetter(char32_t c);

}  // namespace platform::words
