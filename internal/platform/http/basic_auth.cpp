#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <optional>

#include "internal/platform/http/layers.hpp"

namespace platform::http {

namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard Base64 with its "=" fill; nullopt for anything else (wrong length, foreign
// characters, fill in the middle).
std::optional<std::string> DecodeBase64(std::string_view in) {
  if (in.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(in.size() / 4 * 3);
  for (std::size_t i = 0; i < in.size(); i += 4) {
    bool last = i + 4 == in.size();
    int pad = 0;
    if (last && in[i + 3] == '=') pad = in[i + 2] == '=' ? 2 : 1;
    std::uint32_t bits = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int v = j >= 4 - static_cast<std::size_t>(pad) ? 0 : Base64Value(in[i + j]);
      if (v < 0) return std::nullopt;
      bits = (bits << 6) | static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>((bits >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((bits >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(bits & 0xFF);
  }
  return out;
}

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
      decoded = DecodeBase64(header.substr(6));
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
