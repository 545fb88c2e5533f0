#pragma once

#include <memory>

#include "internal/platform/http/login_guard.hpp"
#include "internal/server/operations/operations.hpp"

namespace blog::server::operations {

// The guard of the administrator login, with the limits of login_guard.hpp: it logs one line
// for each block as it starts.
std::shared_ptr<platform::http::LoginGuard> AdminLoginGuard();

// blog_admin_auth_failures_total{outcome="failed"|"blocked"}: the guard's failed logins and the
// attempts refused while their address was blocked.
MetricsSource AdminLoginSource(std::shared_ptr<const platform::http::LoginGuard> guard);

}  // namespace blog::server::operations
