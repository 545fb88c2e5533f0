/*
 * Connects the login guard to the operator's view: blocks go to the log and the guard's totals to
 * the metrics page. Both functions must be given the same guard for the figures to match the
 * logins.
 */
#include "internal/server/operations/admin_logins.hpp"

#include <string>
#include <string_view>

#include "internal/platform/log/log.hpp"

namespace blog::server::operations {

std::shared_ptr<platform::http::LoginGuard> AdminLoginGuard() {
  return std::make_shared<platform::http::LoginGuard>(
      platform::http::LoginLimits{}, [](std::string_view address, std::chrono::seconds length) {
        // With a length of 600 seconds the line ends in "blocked for 600 s after failed logins".
        platform::log::Print("admin login: " + std::string(address) + " blocked for " +
                             std::to_string(length.count()) + " s after failed logins");
      });
}

MetricsSource AdminLoginSource(std::shared_ptr<const platform::http::LoginGuard> guard) {
  return [guard = std::move(guard)](platform::prometheus::Exposition& out) {
    // One call supplies both samples, and the source shares ownership of the guard it reads.
    const platform::http::LoginGuard::Counts counts = guard->Totals();
    constexpr std::string_view kName = "blog_admin_auth_failures_total";
    out.Family(kName, "counter",
               "Administrator logins refused, by outcome: wrong credentials, or an attempt "
               "from an address blocked after too many of them.");
    out.Sample(kName, {{"outcome", "failed"}}, static_cast<double>(counts.failed));
    out.Sample(kName, {{"outcome", "blocked"}}, static_cast<double>(counts.blocked));
  };
}

}  // namespace blog::server::operations
