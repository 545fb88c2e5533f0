#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <optional>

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

// The one user's credentials, kept as digests so that comparing takes the same time whatever
// was sent.
struct Expected {
  Expected(std::string_view user, std::string_view password)
      : userDigest(Sha256(user)),
        userSize(user.size()),
        passwordDigest(Sha256(password)),
        passwordSize(password.size()) {}

  // Whether the request's Authorization field carries these credentials.
  bool Authorized(std::string_view header) const {
    std::optional<std::string> decoded;
    if (header.size() > 6 && EqualsIgnoreCase(header.substr(0, 5), "basic")) {
      decoded = text::Base64Decode(header.substr(6));
    }
    std::size_t colon = decoded ? decoded->find(':') : std::string::npos;
    if (colon == std::string::npos) return false;
    std::string_view credentials = *decoded;
    // Both are compared every time, so the answer's timing does not tell which one was wrong.
    bool userOk = SameSecret(credentials.substr(0, colon), userDigest, userSize);
    bool passwordOk = SameSecret(credentials.substr(colon + 1), passwordDigest, passwordSize);
    return userOk & passwordOk;
  }

  Digest userDigest;
  std::size_t userSize;
  Digest passwordDigest;
  std::size_t passwordSize;
};

}  // namespace

Handler BasicAuth(std::string user, std::string password) {
  auto expected = std::make_shared<const Expected>(user, password);
  return [expected](Context& ctx) -> platform::Error {
    if (!expected->Authorized(ctx.Header("Authorization"))) {
      Challenge(ctx.Res());
      return {};
    }
    return ctx.Next();
  };
}

HeadCheck BasicAuthHeadCheck(std::string user, std::string password) {
  auto expected = std::make_shared<const Expected>(user, password);
  return [expected](const Context& ctx) {
    return expected->Authorized(ctx.Header("Authorization")) ? HeadVerdict::kPasses
                                                             : HeadVerdict::kRefuses;
  };
}

}  // namespace platform::http
