#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "internal/models/article.hpp"
#include "internal/models/tag.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

using platform::Context;
using platform::Error;
using platform::Result;

// The one error a single read (GetByID, GetByURL) returns when no row matches, recognised by
// identity with Is(), never by its text "sql: no rows in result set".
const Error& ErrNoRows();

// True when a write failed because it would have given a second row the value of the unique
// key of that name ("article_url"): another save stored the value after this one checked it.
bool IsDuplicateKey(const Error& err, std::string_view key);

class IArticleRepository {
 public:
  virtual ~IArticleRepository() = default;
  virtual Result<std::int64_t> Add(const Context& ctx, const models::Article& m) = 0;
  virtual Error Delete(const Context& ctx, std::int64_t id) = 0;
  virtual Result<std::vector<models::Article>> GetAll(const Context& ctx) = 0;
  virtual Result<std::vector<models::ArticlePreview>> GetAllPreview(const Context& ctx) = 0;
  // The first `limit` previews of GetAllPreview, read with a limit in the query.
  virtual Result<std::vector<models::ArticlePreview>> GetLatestPreview(const Context& ctx,
                                                                       std::int64_t limit) = 0;
  virtual Result<models::Article> GetByID(const Context& ctx, std::int64_t id) = 0;
  virtual Result<models::Article> GetByURL(const Context& ctx, std::string_view url) = 0;
  virtual Result<std::vector<models::ArticlePreview>> GetPreviewByTagID(const Context& ctx,
                                                                        std::int64_t tagID) = 0;
  virtual Error Update(const Context& ctx, const models::Article& m) = 0;
};

class ITagRepository {
 public:
  virtual ~ITagRepository() = default;
  // The new tag's id.
  virtual Result<std::int64_t> Add(const Context& ctx, const models::Tag& m) = 0;
  virtual Error Delete(const Context& ctx, std::int64_t id) = 0;
  virtual Result<std::vector<models::Tag>> GetAll(const Context& ctx) = 0;
  virtual Result<std::vector<models::Tag>> GetAllUsed(const Context& ctx) = 0;
  // The tags of GetAllUsed, found by looking, for each tag, for its first link to an active
  // article, rather than by grouping every link of every active article: what it costs grows
  // with the tags (and their links to inactive articles), not with the articles.
  virtual Result<std::vector<models::Tag>> GetAllInUse(const Context& ctx) = 0;
  virtual Result<std::vector<models::Tag>> GetByArticleID(const Context& ctx, std::int64_t id) = 0;
  virtual Result<models::Tag> GetByID(const Context& ctx, std::int64_t id) = 0;
  virtual Result<models::Tag> GetByURL(const Context& ctx, std::string_view tag) = 0;
  virtual Result<bool> IsUsed(const Context& ctx, std::int64_t id) = 0;
  // Whether an active article is linked to the tag. Inside a transaction it holds, until the
  // end, the tag's row for writing and what it read for sharing: meanwhile no other write can
  // link the tag or publish an article linked to it. The tag's row is taken first, as a link
  // insert takes it after its article's row, so this meets an article save without a deadlock.
  virtual Result<bool> IsLinkedToActiveLocked(const Context& ctx, std::int64_t id) = 0;
  virtual Error Update(const Context& ctx, const models::Tag& m) = 0;
};

class IArticleTagRepository {
 public:
  virtual ~IArticleTagRepository() = default;
  virtual Error Add(const Context& ctx, std::int64_t articleID,
                    const std::vector<std::int64_t>& tagIDs) = 0;
  virtual Error Delete(const Context& ctx, std::int64_t articleID,
                       const std::vector<std::int64_t>& tagIDs) = 0;
  virtual Error DeleteByArticleID(const Context& ctx, std::int64_t articleID) = 0;
};

}  // namespace blog
