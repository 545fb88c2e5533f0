/*
 * Maps codings to their HTTP names and back. ParseOffer compares against Name, so both directions
 * share one spelling, and it stops at the first bad entry.
 */
#include "internal/platform/compress/encoding.hpp"

#include <algorithm>
#include <string>

#include "internal/platform/text/ascii.hpp"

namespace platform::compress {

std::string_view Name(Encoding encoding) {
  switch (encoding) {
    case Encoding::kGzip:
      return "gzip";
    case Encoding::kBrotli:
      return "br";
    case Encoding::kIdentity:
      break;
  }
  return "identity";
}

Result<std::vector<Encoding>> ParseOffer(std::string_view text) {
  std::vector<Encoding> offer;
  if (text::TrimBlanks(text).empty()) return offer;
  for (;;) {
    std::size_t comma = text.find(',');
    // Without a comma, substr(0, npos) takes all that is left, which makes this the last name.
    std::string_view name = text::TrimBlanks(text.substr(0, comma));
    Encoding encoding;
    if (name == Name(Encoding::kGzip)) {
      encoding = Encoding::kGzip;
    } else if (name == Name(Encoding::kBrotli)) {
      encoding = Encoding::kBrotli;
    } else {
      // Empty names end here too: "br,,gzip" and "br," both fail with unknown encoding "".
      return Fail(Error("unknown encoding \"" + std::string(name) + "\" (known: br, gzip)"));
    }
    if (std::find(offer.begin(), offer.end(), encoding) != offer.end()) {
      return Fail(Error("encoding \"" + std::string(name) + "\" is named twice"));
    }
    offer.push_back(encoding);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return offer;
}

}  // namespace platform::compress
