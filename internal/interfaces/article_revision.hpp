#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "internal/models/revision.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The revisions kept of each article.
inline constexpr std::size_t kKeptRevisions = 50;

// The earlier versions of articles.
class IArticleRevisionRepository {
 public:
  virtual ~IArticleRevisionRepository() = default;
  // Keeps the article as stored now (its columns, its Markdown source, its tags) as its newest
  // revision, and drops those beyond the newest kKeptRevisions. Nothing when there is no such
  // article.
  virtual platform::Error KeepCurrent(const platform::Context& tx, std::int64_t articleID) = 0;
  // Newest first.
  virtual platform::Result<std::vector<models::RevisionSummary>> List(const platform::Context& ctx,
                                                                      std::int64_t articleID) = 0;
  // The no-rows error when the article has no such revision.
  virtual platform::Result<models::Revision> Get(const platform::Context& ctx,
                                                 std::int64_t articleID,
                                                 std::int64_t revisionID) = 0;
};

}  // namespace blog
