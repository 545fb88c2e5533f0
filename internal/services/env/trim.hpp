#pragma once

#include <string_view>

namespace blog::env {

// The text without Unicode white space (UTF-8 encoded) at either end. Bytes that are not
// valid UTF-8 are kept.
std::string_view TrimSpace(std::string_view text);

}  // namespace blog::env
