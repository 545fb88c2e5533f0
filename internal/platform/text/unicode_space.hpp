#pragma once

#include <string_view>

namespace platform::text {

// s without Unicode white space (UTF-8 encoded) at either end. Bytes that are not valid UTF-8,
// overlong forms included, are kept, and trimming stops at them.
std::string_view TrimUnicodeSpace(std::string_view s);

}  // namespace platform::text
