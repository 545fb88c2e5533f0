#pragma once

#include "internal/interfaces/audit.hpp"
#include "internal/platform/http/context.hpp"

namespace blog::handler::admin {

// Who sent an admin request that passed the login: the user of its basic-auth credentials and
// the client's address.
Actor ActorOf(const platform::http::Context& c);

}  // namespace blog::handler::admin
