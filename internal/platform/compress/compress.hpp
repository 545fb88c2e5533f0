#pragma once

#include <string>
#include <string_view>

#include "internal/platform/compress/encoding.hpp"

namespace platform::compress {

// kFast suits bytes made for a request or two (a fraction of a millisecond for a page);
// kSmallest suits bytes compressed once and sent many times (tens of milliseconds).
enum class Effort { kFast, kSmallest };

// The bytes in that coding; identity gives them unchanged.
std::string Compress(Encoding encoding, std::string_view bytes, Effort effort);

}  // namespace platform::compress
