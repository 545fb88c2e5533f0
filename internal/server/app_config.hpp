#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::server {

// The HTTP application's settings: the template engine as its views (the templates are loaded
// here), the error handler, the headers every response carries and the compressions offered.
platform::http::Config AppConfig(const std::shared_ptr<const IServiceProvider>& sp);

}  // namespace blog::server
