#include <openssl/crypto.h>
#include <openssl/sha.h>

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

using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

Digest Sha256(std::string_view s) {
  Digest d{};
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d.data());
  return d;
}

// Equal texts, in time that depends on neither text's content.
bool SameSecret(std::string_view given, const Digest& expected, std::size_t expectedSize) {
  Digest got = Sha256(given);
  bool same = CRYPTO_memcmp(got.data(), expected.data(), got.size()) == 0;
  return same & (given.size() == expectedSize);
}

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

CredentialCheck PlainCredentials(std::string user, std::string password) {
  // Kept as digests so that comparing takes the same time whatever was sent.
  struct Expected {
    Digest userDigest;
    std::size_t userSize;
    Digest passwordDigest;
    std::size_t passwordSize;
  };
  auto expected = std::make_shared<const Expected>(
      Expected{Sha256(user), user.size(), Sha256(password), password.size()});
  return [expected](std::string_view givenUser, std::string_view givenPassword) {
    // Both are compared every time, so the answer's timing does not tell which one was wrong.
    bool userOk = SameSecret(givenUser, expected->userDigest, expected->userSize);
    bool passwordOk = SameSecret(givenPassword, expected->passwordDigest, expected->passwordSize);
    return userOk & passwordOk;
  };
}

Handler BasicAuth(CredentialCheck check, std::shared_ptr<LoginGuard> guard) {
  return [check = std::move(check), guard = std::move(guard)](Context& ctx) -> platform::Error {
    const std::string_view client = ctx.ClientAddress();
    // Browsers ask without credentials before they ask the user: that is no failure.
    const bool checks = ctx.RequestHeaders().Has("Authorization");
    if (std::chrono::seconds left = guard->Refuse(client, checks); left.count() > 0) {
      TooManyAttempts(ctx.Res(), left);
      return {};
    }
    if (Authorized(check, ctx.Header("Authorization"))) {
      guard->Succeeded(client);
      return ctx.Next();
    }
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
