#include "internal/services/handler/admin/actor.hpp"

#include "internal/platform/text/ascii.hpp"
#include "internal/platform/text/base64.hpp"

namespace blog::handler::admin {

namespace {

// The login let the request through, so the header holds credentials, read as the login reads
// them; the user is what comes before the first colon.
std::string UserOf(std::string_view authorization) {
  if (authorization.size() <= 6 ||
      !platform::text::EqualsIgnoreCase(authorization.substr(0, 5), "basic"))
    return {};
  auto decoded = platform::text::Base64Decode(authorization.substr(6));
  if (!decoded) return {};
  return decoded->substr(0, decoded->find(':'));
}

}  // namespace

Actor ActorOf(const platform::http::Context& c) {
  return {.user = UserOf(c.Header("Authorization")), .address = std::string(c.ClientAddress())};
}

}  // namespace blog::handler::admin
