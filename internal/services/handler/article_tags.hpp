#pragma once

#include <cstdint>
#include <vector>

#include "internal/interfaces/service_provider.hpp"
#include "internal/models/tag.hpp"

namespace blog::handler {

// The tags linked to article `id`, as GetByArticleID lists them. With CACHE_SHARED_PARTS on
// they are a shared part: read once for every page that shows them (the article's page under
// each spelling of its slug, the feeds that list it) until the next flush.
platform::Result<std::vector<models::Tag>> ArticleTags(const IServiceProvider& sp,
                                                       const platform::Context& ctx,
                                                       std::int64_t id);

}  // namespace blog::handler
