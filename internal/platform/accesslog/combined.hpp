#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::accesslog {

// What one line of the log tells of one exchange.
struct Entry {
  std::string_view client;  // the client's address
  std::chrono::system_clock::time_point received;
  std::string_view method;
  std::string_view target;
  std::string_view version;  // "HTTP/1.1"
  int status = 0;
  std::uint64_t bytes = 0;  // body bytes sent
  std::string_view referer;
  std::string_view userAgent;
  std::chrono::nanoseconds took{0};
};

// The combined log format followed by the response time in seconds:
//   127.0.0.1 - - [21/Dec/2026:10:00:00 +0000] "GET / HTTP/1.1" 200 5120 "-" "curl/7.88" 0.001
// Quotes, backslashes, control characters and bytes outside ASCII are written as \xHH, so no
// request can add a line or a field of its own.
std::string FormatCombined(const Entry& entry);

}  // namespace platform::accesslog
