#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::server {

// Builds the blog's HTTP application: its settings (views, error handler) and the route table,
// every handler bound to the container. Loading the templates happens here, once.
platform::Result<std::shared_ptr<platform::http::App>> Init(
    std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::server
