#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::server {

// GET /healthz: 200 "ok" while the process serves; it asks nothing of the database.
platform::http::Handler Liveness();

// GET /readyz: 200 "ready" when the database answers within a second, else 503 "not ready";
// 503 as well once the shutdown's drain has begun, so that a balancer moves away first.
// Neither answer is cached, sent to the error handler or mailed.
platform::http::Handler Readiness(std::shared_ptr<const IServiceProvider> sp);

// Called by the shutdown: from now on readiness answers 503.
void BeginDrain();

}  // namespace blog::server
