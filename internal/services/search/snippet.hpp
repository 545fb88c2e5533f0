#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace blog::search {

inline constexpr std::size_t kSnippetWords = 30;

// About kSnippetWords words of a plain text around its first word that matches a query stem,
// as HTML: the text escaped, runs of white space made one blank, each matching word inside
// <mark>, and "…" where the text goes on. Without a match, the text's first words, unmarked.
struct Snippet {
  std::string html;
  bool matched = false;
};
Snippet MakeSnippet(std::string_view text, const std::vector<std::string>& stems);

// The same around the passage with the most different matching words (the first of equals),
// a word matching when `stemOf` its folded form matches one of `stems` (StemMatches).
Snippet MakeBestSnippet(std::string_view text, const std::vector<std::string>& stems,
                        std::string (*stemOf)(std::string_view folded));

}  // namespace blog::search
