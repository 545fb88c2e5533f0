#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/httpsig/signature.hpp"
#include "internal/services/fediverse/remote_keys.hpp"

namespace blog::fediverse {

// What the check of an incoming POST reads of it.
struct SignedRequest {
  std::string_view method;
  std::string_view target;  // path and query as sent
  std::string_view body;
  platform::httpsig::FieldLookup field;
};

// The largest distance between a request's Date and the server's clock.
inline constexpr std::int64_t kDateSkewSeconds = 12 * 60 * 60;

// The actor that signed the request (the owner of the signing key), once the signature covers
// (request-target), host, date and digest, verifies with rsa-sha256 under the key its keyId
// names (a kept key that fails is fetched again, once), the Digest matches the body and the
// Date is within kDateSkewSeconds of `now` (seconds since the epoch). Any failure is an error.
platform::Result<std::string> VerifySignedRequest(const SignedRequest& request, RemoteKeys& keys,
                                                  std::int64_t now);

}  // namespace blog::fediverse
