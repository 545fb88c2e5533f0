#pragma once

#include <cstddef>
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

}  // namespace blog::search
