#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler::admin {

// The article page as readers would see it, built from the posted article form (Markdown
// rendered, code highlighted) and marked as a draft. Nothing is written and nothing cached.
platform::http::Handler ArticlePreviewHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler::admin
