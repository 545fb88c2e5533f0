#pragma once

#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::smtp {

// Base64 of the standard alphabet with "=" fill.
std::string Base64Encode(std::string_view bytes);
// Accepts only the canonical form: whole groups of four, "=" fill only at the end.
Result<std::string> Base64Decode(std::string_view text);

}  // namespace platform::smtp
