#pragma once

#include <string>
#include <string_view>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/http/headers.hpp"

namespace platform::http {

// A strong entity tag for these bytes: their fingerprint in quotes.
std::string EntityTagOf(std::string_view bytes);

// The tag of an encoded form of the representation that `tag` names, so that each coding has
// a tag of its own ("\"x\"" becomes "\"x-br\""); identity keeps the tag as it is.
std::string EncodedEntityTag(std::string_view tag, compress::Encoding encoding);

// Whether the request's If-None-Match (every line of it) names `tag` by the weak comparison
// (a "W/" prefix on either side is ignored); "*" names every tag. False without the header.
bool IfNoneMatchNames(const Headers& request, std::string_view tag);

}  // namespace platform::http
