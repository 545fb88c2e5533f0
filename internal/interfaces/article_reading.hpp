#pragma once

#include <cstdint>
#include <vector>

#include "internal/models/article.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The reading time kept beside each article, for the lists that show it without the text.
class IArticleReadingRepository {
 public:
  virtual ~IArticleReadingRepository() = default;
  virtual platform::Error Set(const platform::Context& ctx, std::int64_t articleID,
                              std::int64_t minutes) = 0;
  // Up to `limit` articles after `afterID` that have none yet, by id: their ids and texts.
  virtual platform::Result<std::vector<models::Article>> WithoutMinutes(
      const platform::Context& ctx, std::int64_t afterID, std::int64_t limit) = 0;
};

}  // namespace blog
