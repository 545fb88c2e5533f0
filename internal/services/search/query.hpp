#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace blog::search {

inline constexpr std::size_t kMaxQueryCharacters = 200;
inline constexpr std::size_t kMaxQueryWords = 10;

// A reader's query as the search uses it.
struct Query {
  std::string text;                // the query cut to kMaxQueryCharacters, stray bytes replaced
  std::vector<std::string> stems;  // of its first kMaxQueryWords words, repeats dropped
  bool shortened = false;          // characters or words were left out
};
Query ParseQuery(std::string_view raw);

// The full-text terms of a query in boolean mode, built only from stems (letters and digits),
// so nothing the reader typed can act as an operator. A stem of three letters or more matches
// every token it begins; a shorter one only itself, or "C" would find every word starting
// with c.
std::string AllWordsTerms(const std::vector<std::string>& stems);  // every stem must occur
std::string AnyWordTerms(const std::vector<std::string>& stems);   // relevance of any stem

// True when a stem of the text matches a query stem the way the terms above match the index.
bool StemMatches(std::string_view wordStem, std::string_view queryStem);

}  // namespace blog::search
