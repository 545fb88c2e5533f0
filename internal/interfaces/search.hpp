#pragma once

#include <chrono>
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
  virtual platform::Result<std::vector<models::Tag>> GetTags(const platform::Context& ctx) = 0;
  // Up to `limit` articles with ids above `afterID`, in id order.
  virtual platform::Result<std::vector<models::Article>> GetArticlesAfter(
      const platform::Context& ctx, std::int64_t afterID, std::int64_t limit) = 0;

  // Every article with what decides whether readers may find it (id, activity, publication
  // time), without its text.
  virtual platform::Result<std::vector<models::Article>> GetSearchStates(
      const platform::Context& ctx) = 0;

  // The change log that keeps every instance's own index in step. Inside a write's
  // transaction: notes that the article changed (or went), under a change number taken from
  // the shared generation, so that numbers grow in the order the writes commit.
  virtual platform::Error RecordChange(const platform::Context& ctx, std::int64_t articleID) = 0;
  // The articles changed after `after`, up to `limit` changes.
  virtual platform::Result<models::SearchChanges> GetChanges(const platform::Context& ctx,
                                                             std::uint64_t after,
                                                             std::int64_t limit) = 0;
  // The latest change number; 0 before the first change.
  virtual platform::Result<std::uint64_t> LatestChange(const platform::Context& ctx) = 0;
  // A name this database was given once, when its tables were made: an index built from
  // another database has another.
  virtual platform::Result<std::string> DatabaseName(const platform::Context& ctx) = 0;
};

// Search over the articles' words in any of their forms.
class ISearchService {
 public:
  virtual ~ISearchService() = default;
  // One page of the searchable articles that match the query, best first.
  virtual platform::Result<models::SearchPage> Find(const platform::Context& ctx,
                                                    const models::SearchRequest& request) = 0;
  // Inside a write's transaction: brings the article's row up to date with the article as
  // given, and notes the change for every instance's index.
  virtual platform::Error Index(const platform::Context& ctx, const models::Article& article) = 0;
  // Inside a write's transaction: notes that the article goes.
  virtual platform::Error Forget(const platform::Context& ctx, std::int64_t articleID) = 0;
  // Once a write has committed: brings this instance's index up to date with the change log.
  virtual platform::Error CatchUp(const platform::Context& ctx) = 0;
  // Up to `limit` searchable articles most like the article, never the article itself; none
  // while the index is not ready.
  virtual platform::Result<std::vector<models::Article>> Related(const platform::Context& ctx,
                                                                 std::int64_t articleID,
                                                                 std::int64_t limit) = 0;
  // Opens this instance's index, or rebuilds it from the database when it is missing,
  // unreadable or not this database's, then keeps it in step every `period` until `stop`.
  virtual void KeepIndex(std::stop_token stop, std::chrono::milliseconds period) = 0;
  // Indexes every article that has no row yet, in batches, until done or until `stop` is
  // requested; returns how many it indexed.
  virtual platform::Result<std::int64_t> IndexMissing(const platform::Context& ctx,
                                                      std::stop_token stop) = 0;
};

}  // namespace blog
