#pragma once

#include <string_view>

#include "internal/interfaces/cache.hpp"
#include "internal/services/cache/rendered_pages.hpp"
#include "internal/services/cache/store.hpp"

namespace blog::cache {

// ICache::ServePage over the page data of `store` and the renders of `rendered`.
platform::Error ServePage(platform::http::Context& c, Store& store, RenderedPages& rendered,
                          std::string_view key, const ICache::PageWriter& write,
                          const ICache::Builder& build);

}  // namespace blog::cache
