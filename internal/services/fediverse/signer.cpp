/*
 * Sends a body to an inbox as a signed POST. The signature headers are produced by a callback
 * handed to the HTTP client, because they depend on the host and path of the target that the
 * client supplies.
 */
#include "internal/services/fediverse/signer.hpp"

#include <ctime>

#include "internal/platform/http/http_date.hpp"
#include "internal/platform/httpsig/signature.hpp"
#include "internal/services/fediverse/addresses.hpp"

namespace blog::fediverse {

platform::Result<platform::http_client::Response> Signer::Post(std::string_view inbox,
                                                               std::string_view body) const {
  namespace client = platform::http_client;
  client::Request request{.method = "POST",
                          .url = std::string(inbox),
                          .fields = {{"Content-Type", std::string(kActivityJson)},
                                     {"Accept", std::string(kActivityJson)}},
                          .body = std::string(body)};
  auto sign = [this](const client::Request& r,
                     const client::Target& target) -> platform::Result<client::Fields> {
    // The same date string is signed and sent as the Date header, and likewise the host; if either
    // differed, the receiver's check of the signature would fail.
    const std::string date = platform::http::FormatHttpDate(std::time(nullptr));
    auto fields = platform::httpsig::SignRequest(keyID_, privatePem_, r.method, target.pathQuery,
                                                 target.host, date, r.body);
    // Without a signature the callback returns the error instead of header fields.
    if (!fields) return platform::Fail(fields.error());
    return client::Fields{{"Host", target.host},
                          {"Date", date},
                          {"Digest", fields->digest},
                          {"Signature", fields->signature}};
  };
  return client::Send(std::move(request), limits_, sign);
}

}  // namespace blog::fediverse
