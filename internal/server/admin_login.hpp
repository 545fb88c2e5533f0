#pragma once

#include <optional>
#include <string>

#include "internal/interfaces/env.hpp"
#include "internal/platform/password/credentials.hpp"

namespace blog::server {

// How the administration login is checked: ADMIN_USER with ADMIN_PASSWORD as written, or with
// ADMIN_PASSWORD_HASH (an Argon2id hash, each accepted login remembered for ten minutes).
// Nothing when ADMIN_USER is empty or neither password key is set: there is then no
// administration area.
std::optional<platform::password::CredentialCheck> AdminLogin(const IEnv& env);

// The one start-up warning for an ADMIN_PASSWORD in use that is short or easy to guess; nothing
// when there is none. It never holds the password.
std::optional<std::string> WeakAdminPasswordWarning(const IEnv& env);

}  // namespace blog::server
