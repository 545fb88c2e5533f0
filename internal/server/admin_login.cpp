/*
 * Decides how the administrator logs in from the environment's user, hash and plain password, and
 * words the start-up warning about a weak plain password. Both functions keep no state and report
 * "nothing to do" as an empty optional.
 */
#include "internal/server/admin_login.hpp"

#include "internal/platform/password/strength.hpp"

namespace blog::server {

std::optional<platform::password::CredentialCheck> AdminLogin(const IEnv& env) {
  if (env.GetAdminUser().empty()) return std::nullopt;
  // A hash takes precedence: once one is set, a failure to parse it ends without a check instead
  // of falling back to ADMIN_PASSWORD.
  if (!env.GetAdminPasswordHash().empty()) {
    // The hash was checked at start-up; one that still does not parse opens nothing.
    auto check =
        platform::password::HashedCredentials(env.GetAdminUser(), env.GetAdminPasswordHash());
    if (!check) return std::nullopt;
    return std::move(*check);
  }
  if (env.GetAdminPassword().empty()) return std::nullopt;
  return platform::password::PlainCredentials(env.GetAdminUser(), env.GetAdminPassword());
}

std::optional<std::string> WeakAdminPasswordWarning(const IEnv& env) {
  if (env.GetAdminUser().empty() || env.GetAdminPassword().empty()) return std::nullopt;
  auto weakness = platform::password::WeaknessOf(env.GetAdminPassword());
  if (!weakness) return std::nullopt;
  return "warning: ADMIN_PASSWORD is weak (" + *weakness +
         "); choose a longer one and keep only its hash as ADMIN_PASSWORD_HASH "
         "(scripts/hash-password)";
}

}  // namespace blog::server
