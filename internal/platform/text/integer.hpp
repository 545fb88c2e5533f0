#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::text {

// A decimal integer: an optional "+" or "-" and digits only (leading zeros allowed), within the
// signed 64-bit range. Anything else, the empty text included, is nullopt.
std::optional<std::int64_t> ParseInt64(std::string_view s);

// A TCP port: decimal digits only (leading zeros allowed, no sign, no blanks) from 1 to 65535.
// Anything else, 0 and the empty text included, is nullopt.
std::optional<std::uint16_t> ParsePort(std::string_view s);

}  // namespace platform::text
