#pragma once

#include <string>
#include <string_view>

namespace platform::http {

// The form in which route patterns and request paths are compared: ASCII lower case, trailing
// slashes removed ("/" stays "/"). Positions in it are those of the original path.
std::string MatchPathOf(std::string_view path);

}  // namespace platform::http
