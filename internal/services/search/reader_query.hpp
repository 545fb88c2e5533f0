#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/search_index/query.hpp"

namespace blog::search {

// One thing a reader asked for: a word, a technical word, or a phrase in quotes.
struct QueryItem {
  std::vector<std::string> stems;  // of its words, in order
  std::string compound;            // a technical word whole, folded; empty otherwise
  bool phrase = false;
  // A plain word, with where it stands in the query text, for corrections.
  std::string word;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A query as the index reads it. Words are ANDed; a leading "-" excludes a word or a phrase;
// function words ("и", "в", "the") count only when the query has nothing else. Quotes that
// are not closed run to the end; operators with nothing to act on are ignored.
struct ReaderQuery {
  std::vector<QueryItem> required;
  std::vector<QueryItem> optional;  // the function words
  std::vector<QueryItem> excluded;
  bool Empty() const { return required.empty() && optional.empty(); }
  // The stems of what is searched for, for the snippets' marks.
  std::vector<std::string> Stems() const;
};

// At most `maxItems` words and phrases are read.
ReaderQuery ParseReaderQuery(std::string_view text, std::size_t maxItems);

enum class Match { EveryWord, AnyWord };

// The index query: the matching articles, ranked by BM25 with the title's words weighed above
// the tags', and those above the text's.
platform::search_index::Query BuildQuery(const ReaderQuery& q, Match match);

}  // namespace blog::search
