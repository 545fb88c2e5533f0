#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::words {

// One word of a text: its letters and digits folded to lower case (see FoldLetter), and where
// it stands in the text, in bytes.
struct Word {
  std::string folded;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The words of a UTF-8 text in order. A word is a run of letters and digits; everything else
// separates words, bytes that are not UTF-8 included. A word longer than maxLetters keeps its
// first maxLetters letters.
std::vector<Word> Split(std::string_view text, std::size_t maxLetters);

}  // namespace platform::words
