#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler {

// What feed readers and search engines read. The feeds and the sitemap are page data like the
// pages (cached under "feed:", "feed-tag:<slug>" and "sitemap", emptied by admin writes); they
// need absolute addresses, so without SITE_URL they answer the not-found page.
platform::http::Handler FeedHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler TagFeedHandler(std::shared_ptr<const IServiceProvider> sp);
// A series' feed ("feed-series:<slug>"): its parts readers see now, the newest part first.
platform::http::Handler SeriesFeedHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler SitemapHandler(std::shared_ptr<const IServiceProvider> sp);
// robots.txt: the administration area is off limits, and the sitemap is named when there is one.
platform::http::Handler RobotsHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler
