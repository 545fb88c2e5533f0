#pragma once

#include "internal/platform/http/app.hpp"
#include "internal/platform/value/value.hpp"
#include "internal/services/handler/admin/article.hpp"

namespace blog::handler::admin {

// The revisions of an article for its edit page, newest first: each with its id, time and
// title.
platform::Result<platform::Value> RevisionList(const ArticlePages& pages,
                                               const platform::Context& ctx, std::int64_t id);

// One revision of an article: its line diff against the article's current text (the Markdown
// source where there is one) and a form that posts it, tags that still exist, to the article's
// edit address, so that "Восстановить" is the normal save.
platform::http::Handler RevisionHandler(const ArticlePages& pages);

}  // namespace blog::handler::admin
