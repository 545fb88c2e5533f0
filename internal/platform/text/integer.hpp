#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::text {

// A decimal integer: an optional "+" or "-" and digits only (leading zeros allowed), within the
// signed 64-bit range. Anything else, the empty text included, is nullopt.
std::optional<std::int64_t> ParseInt64(std::string_view s);

}  // namespace platform::text
