#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"

namespace platform::compress {

// The content codings we can produce; identity is the bytes as they are.
enum class Encoding { kIdentity, kGzip, kBrotli };
inline constexpr std::size_t kEncodingCount = 3;

// The coding's name in Accept-Encoding and Content-Encoding: "identity", "gzip", "br".
std::string_view Name(Encoding encoding);

// A comma-separated list of coding names to offer ("br,gzip"), blanks around the names
// allowed, in the order of preference. Empty text offers none. An unknown or repeated name,
// and "identity" (always allowed, never offered), are errors that name it.
Result<std::vector<Encoding>> ParseOffer(std::string_view text);

}  // namespace platform::compress
