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

// A tag of the whole result set and how many of the results carry it.
struct SearchFacet {
  models::Tag Tag;
  std::int64_t Count = 0;
};

// What a reader asked: the query as cut for the search, the stems of its words, the tag the
// results are narrowed to (its address name; empty: none), and whether the query is to be
// searched exactly as typed, without a reading in the other keyboard layout or a correction.
struct SearchRequest {
  std::string Text;
  std::vector<std::string> Stems;
  std::string TagURL;
  bool AsTyped = false;
  std::int64_t Offset = 0;
  std::int64_t Limit = 10;
};

struct SearchPage {
  std::vector<SearchResult> Results;
  std::int64_t Total = 0;
  std::vector<SearchFacet> Facets;
  // Nothing had every word of the query: the results have any of them.
  bool AnyWord = false;
  // The query the results are for when it is not the one typed (its other keyboard layout, or
  // its correction); empty otherwise.
  std::string ShownQuery;
  // A spelling of the query that the articles' own words suggest; empty when none.
  std::string Suggestion;
};

// The change log of the search index: the articles changed after a change number, and the
// latest number among them.
struct SearchChanges {
  std::vector<std::int64_t> ArticleIDs;
  std::uint64_t Latest = 0;
};

}  // namespace blog::models
