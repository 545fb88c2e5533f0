#pragma once

#include <memory>

#include "internal/interfaces/article_replies.hpp"
#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler {

// The public pages. Each handler keeps the container and renders its page data from the cache,
// building it from the repositories on a miss.
platform::http::Handler MainPageHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler TagHandler(std::shared_ptr<const IServiceProvider> sp);
// With `replies` (the fediverse), the article's page shows what it answered.
platform::http::Handler ArticleHandler(std::shared_ptr<const IServiceProvider> sp,
                                       IArticleReplies* replies = nullptr);
// The search page: never cached, built from the search index on every request.
platform::http::Handler SearchHandler(std::shared_ptr<const IServiceProvider> sp);
// The search description that browsers offer as a search engine; registered only when SITE_URL
// is set, since it needs the absolute address.
platform::http::Handler OpenSearchHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler
