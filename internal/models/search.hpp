#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/models/article.hpp"
#include "internal/models/tag.hpp"

namespace blog::models {

// The search index's row of one article: the tokens of its title, and those of its preview
// and body.
struct SearchIndexRow {
  std::int64_t ArticleID = 0;
  std::string TitleWords;
  std::string Words;
};

// One page of the ids that a search found, best first, and how many it found in all.
struct SearchHits {
  std::vector<std::int64_t> IDs;
  std::int64_t Total = 0;
};

// An article a search found, with its tags and the piece of its text around the match
// (markup: escaped text with the matching words marked).
struct SearchResult {
  models::Article Article;
  std::vector<Tag> Tags;
  std::string SnippetHTML;
};

struct SearchPage {
  std::vector<SearchResult> Results;
  std::int64_t Total = 0;
};

}  // namespace blog::models
