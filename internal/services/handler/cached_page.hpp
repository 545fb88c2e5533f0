#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "internal/interfaces/cache.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/rendered_pages.hpp"

namespace blog::handler {

// Renders the page data stored under `key`; on a miss builds it, stores it and renders it.
// Nothing is stored when building fails, nor when an admin change emptied the cache while
// the page was being built from the older rows. A fresh render of the same page data is
// reused from `rendered`. The page goes out with its entity tag and "Cache-Control: no-cache"
// (304 to a matching If-None-Match), compressed as the request accepts.
platform::Error RenderCached(platform::http::Context& c, ICache& cache, RenderedPages& rendered,
                             std::string key, std::string_view templateName,
                             const std::function<platform::Result<platform::Value>()>& build);

}  // namespace blog::handler
