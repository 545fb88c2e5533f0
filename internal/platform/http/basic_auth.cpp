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

}  // namespace

Handler BasicAuth(std::string user, std::string password) {
  struct Expected {
    Digest user;
    std::size_t userSize;
    Digest password;
    std::size_t passwordSize;
  };
  auto expected = std::make_shared<const Expected>(
      Expected{Sha256(user), user.size(), Sha256(password), password.size()});
  return [expected](Context& ctx) -> platform::Error {
    std::string_view header = ctx.Header("Authorization");
    std::optional<std::string> decoded;
    if (header.size() > 6 && EqualsIgnoreCase(header.substr(0, 5), "basic")) {
      decoded = text::Base64Decode(header.substr(6));
    }
    std::size_t colon = decoded ? decoded->find(':') : std::string::npos;
    if (colon == std::string::npos) {
      Challenge(ctx.Res());
      return {};
    }
    std::string_view credentials = *decoded;
    // Both are compared every time, so the answer's timing does not tell which one was wrong.
    bool userOk = SameSecret(credentials.substr(0, colon), expected->user, expected->userSize);
    bool passwordOk =
        SameSecret(credentials.substr(colon + 1), expected->password, expected->passwordSize);
    if (!(userOk & passwordOk)) {
      Challenge(ctx.Res());
      return {};
    }
    return ctx.Next();
  };
}

}  // namespace platform::http
