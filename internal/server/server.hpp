#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/login_guard.hpp"
#include "internal/services/fediverse/federation.hpp"

namespace blog::server {

// Builds the blog's HTTP application: its settings (views, error handler) and the route table,
// every handler bound to the container, the administrator's failed logins counted by
// `loginGuard`, and the fediverse's routes with `federation`. Loading the templates happens
// here, once.
platform::Result<std::shared_ptr<platform::http::App>> Init(
    std::shared_ptr<const IServiceProvider> sp,
    const std::shared_ptr<platform::http::LoginGuard>& loginGuard,
    const std::shared_ptr<fediverse::Federation>& federation = nullptr);

}  // namespace blog::server
