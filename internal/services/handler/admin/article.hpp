#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler::admin {

// The article pages of the administration area: list, add, edit (save and return, or save and
// stay) and delete confirmation.
platform::http::Handler ArticleHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler AddArticleHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler EditArticleHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler DeleteArticleHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler::admin
