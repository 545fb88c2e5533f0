#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/models/article.hpp"
#include "internal/models/search.hpp"
#include "internal/models/tag.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The statements of the search index table and the reads around it.
class ISearchRepository {
 public:
  virtual ~ISearchRepository() = default;
  // Writes the article's row, replacing the one it had; nothing when no article has the id.
  virtual platform::Error Save(const platform::Context& ctx, const models::SearchIndexRow& row) = 0;
  // Adds rows for articles that have none; a row that exists by now, or whose article is gone
  // by now, is left out.
  virtual platform::Error AddMissing(const platform::Context& ctx,
                                     const std::vector<models::SearchIndexRow>& rows) = 0;
  // Up to `limit` articles with no row, with ids above `afterID`, in id order.
  virtual platform::Result<std::vector<models::Article>> GetUnindexed(const platform::Context& ctx,
                                                                      std::int64_t afterID,
                                                                      std::int64_t limit) = 0;
  // The active articles whose tokens match every term of `allTerms`, ranked by the relevance of
  // their titles to `anyTerms`, then by the relevance of the whole article, then newest first.
  virtual platform::Result<models::SearchHits> Find(const platform::Context& ctx,
                                                    std::string_view allTerms,
                                                    std::string_view anyTerms, std::int64_t offset,
                                                    std::int64_t limit) = 0;
  virtual platform::Result<std::vector<models::Article>> GetByIDs(
      const platform::Context& ctx, const std::vector<std::int64_t>& ids) = 0;
  // The tags of the articles as (article id, tag) pairs, by tag name.
  virtual platform::Result<std::vector<std::pair<std::int64_t, models::Tag>>> GetTagsByArticleIDs(
      const platform::Context& ctx, const std::vector<std::int64_t>& ids) = 0;
};

// Search over the articles' words in any of their forms.
class ISearchService {
 public:
  virtual ~ISearchService() = default;
  // One page of the active articles that match every query stem, best first.
  virtual platform::Result<models::SearchPage> Find(const platform::Context& ctx,
                                                    const std::vector<std::string>& stems,
                                                    std::int64_t offset, std::int64_t limit) = 0;
  // Brings the article's row up to date with the article as given.
  virtual platform::Error Index(const platform::Context& ctx, const models::Article& article) = 0;
  // Indexes every article that has no row yet, in batches, until done or until `stop` is
  // requested; returns how many it indexed.
  virtual platform::Result<std::int64_t> IndexMissing(const platform::Context& ctx,
                                                      std::stop_token stop) = 0;
};

}  // namespace blog
