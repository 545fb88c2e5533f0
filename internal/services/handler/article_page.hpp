#pragma once

#include <vector>

#include "internal/dto/article.hpp"
#include "internal/interfaces/article_replies.hpp"
#include "internal/interfaces/service_provider.hpp"
#include "internal/models/article.hpp"
#include "internal/models/tag.hpp"
#include "internal/platform/value/value.hpp"

namespace blog::handler {

// The page data of the article page: the article (its view record `view`, its code blocks
// highlighted here), its own tags, the three newest active articles and the tags in use beside
// it, and the page head made from `article`. With `replies`, what the fediverse answered
// ("fediverse", and the structured data's "comment").
platform::Result<platform::Value::Map> ArticlePageData(
    const IServiceProvider& sp, const platform::Context& ctx, const models::Article& article,
    dto::ArticleDTO view, const std::vector<models::Tag>& own, IArticleReplies* replies = nullptr);

}  // namespace blog::handler
