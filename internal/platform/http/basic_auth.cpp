/*
 * Protects routes with HTTP Basic credentials in two parts. The handler asks the guard first and
 * the credential check second, then either passes the request on or answers 401 or 429 itself,
 * returning an empty error so that its response is sent. The head check reaches its verdict from
 * the request's head alone and calls neither Succeeded nor Failed, so attempts are counted only
 * when the handler runs.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "internal/platform/fiber/fiber.hpp"
#include "internal/platform/http/layers.hpp"
#include "internal/platform/text/base64.hpp"

namespace platform::http {

namespace {

void Challenge(Response& res) {
  res.SetStatus(401);
  res.SetHeader("WWW-Authenticate", "basic realm=Restricted");
  res.SetHeader("Content-Type", kTextPlain);
  res.SetBody("Unauthorized");
}

// Checks the credentials of an Authorization field; false when it carries none.
bool Authorized(const CredentialCheck& check, std::string_view header) {
  std::optional<std::string> decoded;
  if (header.size() > 6 && EqualsIgnoreCase(header.substr(0, 5), "basic")) {
    decoded = text::Base64Decode(header.substr(6));
  }
  // The first colon splits, so a password may hold colons: "ann:b:c" gives "ann" and "b:c". Text
  // that cannot be decoded ends like text without a colon.
  std::size_t colon = decoded ? decoded->find(':') : std::string::npos;
  if (colon == std::string::npos) return false;
  std::string_view credentials = *decoded;
  return check(credentials.substr(0, colon), credentials.substr(colon + 1));
}

void TooManyAttempts(Response& res, std::chrono::seconds left) {
  res.SetStatus(429);
  res.SetHeader("Retry-After", std::to_string(std::max<std::int64_t>(left.count(), 1)));
  res.SetHeader("Content-Type", kTextPlain);
  res.SetBody("Слишком много неудачных попыток входа. Повторите позже.");
}

}  // namespace

Handler BasicAuth(CredentialCheck check, std::shared_ptr<LoginGuard> guard) {
  return [check = std::move(check), guard = std::move(guard)](Context& ctx) -> platform::Error {
    const std::string_view client = ctx.ClientAddress();
    // Browsers ask without credentials before they ask the user: that is no failure.
    const bool checks = ctx.RequestHeaders().Has("Authorization");
    // Asked before the credentials are checked, so a refused client gets 429 even with the right
    // password.
    if (std::chrono::seconds left = guard->Refuse(client, checks); left.count() > 0) {
      TooManyAttempts(ctx.Res(), left);
      return {};
    }
    if (Authorized(check, ctx.Header("Authorization"))) {
      guard->Succeeded(client);
      return ctx.Next();
    }
    // Only credentials that were sent and rejected count as a failure; the pause, taken when
    // Failed returns true, delays the 401.
    if (checks && guard->Failed(client)) fiber::Pause(guard->Limits().ceilingPause);
    Challenge(ctx.Res());
    return {};
  };
}

HeadCheck BasicAuthHeadCheck(CredentialCheck check, std::shared_ptr<const LoginGuard> guard) {
  return [check = std::move(check), guard = std::move(guard)](const Context& ctx) {
    if (guard->BlockedFor(ctx.ClientAddress()).count() > 0) return HeadVerdict::kRefuses;
    return Authorized(check, ctx.Header("Authorization")) ? HeadVerdict::kPasses
                                                          : HeadVerdict::kRefuses;
  };
}

}  // namespace platform::http
