#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/words/split.hpp"

namespace blog::search {

// Words longer than this are cut, in the index and in queries alike, so that every stored
// token stays within the full-text index's longest token.
inline constexpr std::size_t kMaxWordLetters = 60;

// The stem of a folded word: a word with Cyrillic letters through the Russian stemmer, any
// other through the English one; digits stay as they are.
std::string StemOf(std::string_view folded);

// The stem the embedded index keeps: StemOf, and for a Russian stem that ends in a consonant,
// "о", "е" and a consonant, without that vowel, which Russian drops in other forms of the
// word ("заглушек" and "заглушки", "узел" and "узла"). Applied alike to every word, it joins
// such forms and parts none that StemOf joins.
std::string IndexStem(std::string_view folded);

// The words of a text with their stems.
struct StemmedWord {
  platform::words::Word word;
  std::string stem;
};
std::vector<StemmedWord> StemWords(std::string_view text);

}  // namespace blog::search
