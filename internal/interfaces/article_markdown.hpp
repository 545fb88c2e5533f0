#pragma once

#include <cstdint>

#include "internal/models/optional_text.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The Markdown source of articles written in Markdown; absent for articles written in HTML.
// Kept apart from the article's own statements, which stay as they are.
class IArticleMarkdownRepository {
 public:
  virtual ~IArticleMarkdownRepository() = default;
  virtual platform::Result<models::OptionalText> Get(const platform::Context& ctx,
                                                     std::int64_t articleID) = 0;
  virtual platform::Error Set(const platform::Context& ctx, std::int64_t articleID,
                              const models::OptionalText& markdown) = 0;
};

}  // namespace blog
