#pragma once

#include <string_view>

#include "internal/interfaces/service_provider.hpp"

namespace blog::handler {

// A part of page data that many pages show beside their own content. With CACHE_SHARED_PARTS
// on it is kept in the page-data cache under "part:" and `name` (no page key begins so), so
// it is read once and shared by every page built until the next flush, which drops it with
// the pages; otherwise `build` runs for every page.
platform::Result<platform::Value> SharedPart(const IServiceProvider& sp, std::string_view name,
                                             const ICache::Builder& build);

}  // namespace blog::handler
