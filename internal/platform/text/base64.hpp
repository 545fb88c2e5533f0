#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Base64 of the standard alphabet with "=" fill.
std::string Base64Encode(std::string_view bytes);

// Only the canonical form decodes: whole groups of four from the standard alphabet, "=" fill
// only at the end. Anything else (white space included) is nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace platform::text
