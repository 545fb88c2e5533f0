// An HTTP date as a client sends it in If-Modified-Since. A date that parses must come back
// as the same moment once formatted and parsed again, within the four-digit years the format
// can write (23:59:60 on the last day of 9999 is already in the year 10000).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/platform/http/http_date.hpp"

namespace {

constexpr std::int64_t kYear10000 = 253'402'300'800;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto seconds = platform::http::ParseHttpDate(text);
  if (seconds && *seconds < kYear10000 &&
      platform::http::ParseHttpDate(platform::http::FormatHttpDate(*seconds)) != seconds) {
    std::abort();
  }
  return 0;
}
