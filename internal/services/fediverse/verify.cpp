/*
 * Authenticates one incoming request by its HTTP signature. The checks that need only the request
 * come first, and a key is asked for only once they pass, since getting one may mean a fetch. Each
 * failed step returns at once with its own message, and success yields the owner of the key.
 */
#include "internal/services/fediverse/verify.hpp"

#include <algorithm>

#include "internal/platform/http/http_date.hpp"
#include "internal/platform/httpsig/rsa.hpp"

namespace blog::fediverse {

namespace {

using platform::Error;
using platform::Fail;

bool Covers(const platform::httpsig::SignatureParams& params, std::string_view name) {
  return std::ranges::find(params.headers, name) != params.headers.end();
}

}  // namespace

platform::Result<std::string> VerifySignedRequest(const SignedRequest& request, RemoteKeys& keys,
                                                  std::int64_t now) {
  const std::string_view field = request.field("signature");
  if (field.empty()) return Fail(Error("no Signature"));
  auto params = platform::httpsig::ParseSignature(field);
  if (!params) return Fail(params.error());
  // An absent algorithm is accepted too; whatever the field names, the check below is RSA with
  // SHA-256.
  if (!params->algorithm.empty() && params->algorithm != "rsa-sha256" &&
      params->algorithm != "hs2019") {
    return Fail(Error("Signature: unsupported algorithm " + params->algorithm));
  }
  // A header outside the signed list could change without the signature failing, so the values
  // read below count only when covered.
  for (std::string_view name : {"(request-target)", "host", "date", "digest"}) {
    if (!Covers(*params, name)) {
      return Fail(Error("Signature: does not cover " + std::string(name)));
    }
  }
  const auto date = platform::http::ParseHttpDate(request.field("date"));
  // Both bounds are inclusive: a Date 43200 seconds away passes, one 43201 seconds away fails.
  if (!date || *date < now - kDateSkewSeconds || *date > now + kDateSkewSeconds) {
    return Fail(Error("Date: missing or more than 12 h away"));
  }
  // The signature covers the digest header, not the body itself; this comparison ties the body to
  // it.
  if (!platform::httpsig::DigestMatches(request.field("digest"), request.body)) {
    return Fail(Error("Digest: does not match the body"));
  }
  auto signing = platform::httpsig::SigningString(params->headers, request.method, request.target,
                                                  request.field);
  if (!signing) return Fail(signing.error());
  auto key = keys.Get(params->keyId, false);
  if (!key) return Fail(key.error());
  if (!platform::httpsig::VerifyRsaSha256(key->pem, *signing, params->signature)) {
    // A key that did not come from the cache is already fresh, so asking again would not help.
    if (!key->fromCache) return Fail(Error("Signature: does not verify"));
    // The key may have been rotated since it was kept.
    key = keys.Get(params->keyId, true);
    if (!key) return Fail(key.error());
    if (!platform::httpsig::VerifyRsaSha256(key->pem, *signing, params->signature)) {
      return Fail(Error("Signature: does not verify"));
    }
  }
  return key->owner;
}

}  // namespace blog::fediverse
