#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/login_guard.hpp"
#include "internal/services/fediverse/federation.hpp"

namespace blog::server {

// The route table: the static files, the layers over every route, the public pages, feeds and
// health checks and, when an administrator login is configured, the administration area behind
// it, its failed logins counted by `loginGuard`. Every handler is bound to the container; those
// of the administration area to the parts of it they use. With `federation` (ACTIVITYPUB=on),
// the fediverse's routes too, and the article pages show its replies.
void RegisterRoutes(platform::http::App& app, const std::shared_ptr<const IServiceProvider>& sp,
                    const std::shared_ptr<platform::http::LoginGuard>& loginGuard,
                    const std::shared_ptr<fediverse::Federation>& federation = nullptr);

}  // namespace blog::server
