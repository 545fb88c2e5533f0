/*
 * Fetches a remote JSON document over HTTP and pulls ids out of the values found in such
 * documents. DocumentFetcher returns a callable that keeps its own copy of the limits; a failed
 * request, a status other than 200 and a body that is no JSON object all come back as an error.
 */
#include "internal/services/fediverse/fetch.hpp"

namespace blog::fediverse {

FetchDocument DocumentFetcher(platform::http_client::Limits limits) {
  return [limits](std::string_view url) -> platform::Result<Json> {
    platform::http_client::Request request{
        .method = "GET",
        .url = std::string(url.substr(0, url.find('#'))),
        .fields = {{"Accept",
                    "application/activity+json, application/ld+json; "
                    "profile=\"https://www.w3.org/ns/activitystreams\""}},
        .body = {}};
    auto response = platform::http_client::Send(std::move(request), limits);
    if (!response) return platform::Fail(response.error());
    if (response->status != 200) {
      return platform::Fail(platform::Error("GET " + std::string(url) + ": status " +
                                            std::to_string(response->status)));
    }
    // With exceptions off, malformed JSON gives a discarded value, which the check below turns
    // into an error.
    Json document = Json::parse(response->body, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
      return platform::Fail(platform::Error("GET " + std::string(url) + ": not a JSON object"));
    }
    return document;
  };
}

std::string IdOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("id") && value["id"].is_string()) {
    return value["id"].get<std::string>();
  }
  return {};
}

}  // namespace blog::fediverse
