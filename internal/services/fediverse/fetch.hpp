#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/http_client/client.hpp"
#include "internal/services/fediverse/documents.hpp"

namespace blog::fediverse {

// Reads an ActivityStreams document by its address (the fragment left out), within the
// client's limits; the document must be a JSON object.
using FetchDocument = std::function<platform::Result<Json>(std::string_view url)>;

FetchDocument DocumentFetcher(platform::http_client::Limits limits);

// The id of a value that is a link (a text) or an object with an "id"; "" otherwise.
std::string IdOf(const Json& value);

}  // namespace blog::fediverse
