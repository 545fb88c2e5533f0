#pragma once

#include <string>
#include <string_view>

namespace blog::search {

// Every stored token, and every query term, is a stem behind this prefix. The full-text index
// skips tokens shorter than the server's smallest token size (3 by default) and the words of
// its stopword list; behind the prefix a one-letter stem ("c" of "C++") is three letters long
// and no stem can be a stopword, so "Go", "C", "JS" and "UI" are found like any word.
inline constexpr std::string_view kTokenPrefix = "zq";

// A stem of the index occurs at most this often per field: more occurrences say little more
// about an article and would only grow the index.
inline constexpr int kMaxRepeats = 3;

std::string Token(std::string_view stem);

// What the index stores for an article: the tokens of its title apart, and those of its
// preview and body (the body's HTML reduced to the text readers see).
struct IndexedText {
  std::string titleWords;
  std::string words;
};
IndexedText IndexText(std::string_view title, std::string_view preview, std::string_view html);

}  // namespace blog::search
