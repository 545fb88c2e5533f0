#pragma once

#include <string_view>

#include "internal/interfaces/cache.hpp"

namespace blog::handler {

// The template rendered inside "_layout".
ICache::PageWriter HtmlPage(std::string_view templateName);
// Page data that is the finished body text itself (a feed, the sitemap).
ICache::PageWriter StoredBody(std::string_view contentType);

}  // namespace blog::handler
