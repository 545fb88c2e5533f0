#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

// "Sun, 06 Nov 1994 08:49:37 GMT" for seconds since the epoch.
std::string FormatHttpDate(std::int64_t seconds);

// The date of a header in any of the three HTTP date forms (IMF-fixdate, RFC 850, asctime);
// nullopt when it is none of them.
std::optional<std::int64_t> ParseHttpDate(std::string_view text);

// The current time as an HTTP date, formatted at most once a second per thread.
const std::string& CurrentHttpDate();

}  // namespace platform::http
