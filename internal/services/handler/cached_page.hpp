#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "internal/interfaces/cache.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/rendered_pages.hpp"

namespace blog::handler {

// How cached page data becomes a response body: sets the body and its Content-Type, or returns
// an error and leaves the response untouched.
using PageWriter = std::function<platform::Error(platform::http::Context&, const platform::Value&)>;

// The template rendered inside "_layout".
PageWriter HtmlPage(std::string_view templateName);
// Page data that is the finished body text itself (a feed, the sitemap).
PageWriter StoredBody(std::string_view contentType);

// Writes the page data stored under `key`; on a miss builds it, stores it and writes it.
// Nothing is stored when building fails, nor when an admin change emptied the cache while
// the page was being built from the older rows. A fresh body of the same page data is
// reused from `rendered`. The page goes out with its entity tag and "Cache-Control: no-cache"
// (304 to a matching If-None-Match), compressed as the request accepts.
platform::Error RenderCached(platform::http::Context& c, ICache& cache, RenderedPages& rendered,
                             std::string key, const PageWriter& write,
                             const std::function<platform::Result<platform::Value>()>& build);

inline platform::Error RenderCached(
    platform::http::Context& c, ICache& cache, RenderedPages& rendered, std::string key,
    std::string_view templateName,
    const std::function<platform::Result<platform::Value>()>& build) {
  return RenderCached(c, cache, rendered, std::move(key), HtmlPage(templateName), build);
}

}  // namespace blog::handler
