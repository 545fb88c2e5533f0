#pragma once

#include "internal/interfaces/clock.hpp"
#include "internal/interfaces/media.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::handler::admin {

// What the article pages read and write: the article writes' services, and the media library
// whose pictures the form offers for the image field.
struct ArticlePages {
  writes::ArticleServices writes;
  IMediaRepository& media;
  // The time now, for the scheduled articles.
  std::shared_ptr<const IClock> clock;
};

// The article pages of the administration area: list, add, edit (save and return, or save and
// stay) and delete confirmation.
platform::http::Handler ArticleHandler(const ArticlePages& pages);
platform::http::Handler AddArticleHandler(const ArticlePages& pages);
platform::http::Handler EditArticleHandler(const ArticlePages& pages);
platform::http::Handler DeleteArticleHandler(const ArticlePages& pages);

}  // namespace blog::handler::admin
