#pragma once

#include <cstdint>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/value/value.hpp"

namespace blog {

// What the fediverse answered to one article, for its page.
struct ArticleReplies {
  // "comments": the published replies, oldest first, each with its own "replies"; "likes" and
  // "announces": counts. Null when there is none of them.
  platform::Value page;
  // The replies as schema.org Comment objects, for the page's structured data.
  platform::Value::List structured;
};

class IArticleReplies {
 public:
  virtual ~IArticleReplies() = default;
  virtual platform::Result<ArticleReplies> RepliesOf(const platform::Context& ctx,
                                                     std::int64_t articleID) = 0;
};

}  // namespace blog
