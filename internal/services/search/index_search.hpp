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

// Up to `limit` searchable articles most like the article, best first.
platform::Result<std::vector<models::Article>> RelatedInIndex(
    ISearchRepository& repository, const platform::Context& ctx,
    const platform::search_index::Index& index, std::int64_t articleID, std::int64_t limit);

}  // namespace blog::search
