#pragma once

#include "internal/interfaces/search.hpp"
#include "internal/platform/search_index/index.hpp"

namespace blog::search {

// A search through the index: every word first, then the other keyboard layout's reading,
// then any word, then the spelling the articles' words suggest (see SearchPage).
platform::Result<models::SearchPage> FindInIndex(ISearchRepository& repository,
                                                 const platform::Context& ctx,
                                                 const platform::search_index::Index& index,
                                                 const models::SearchRequest& request);

// The snippet of a result: the body's best passage for the stems (looked for near where one of
// them first appears, so that a long body is not split whole); a preview that matches where
// the body does not; else the beginning of the preview, or of the body without one.
std::string ResultSnippet(const models::Article& article, const std::vector<std::string>& stems);

// Up to `limit` searchable articles most like the article, best first.
platform::Result<std::vector<models::Article>> RelatedInIndex(
    ISearchRepository& repository, const platform::Context& ctx,
    const platform::search_index::Index& index, std::int64_t articleID, std::int64_t limit);

}  // namespace blog::search
