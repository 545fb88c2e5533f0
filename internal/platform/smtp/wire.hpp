#pragma once

#include <string>
#include <string_view>

namespace platform::smtp {

// The message as the DATA phase sends it: every line feed not preceded by a carriage return
// becomes CR LF, a line that begins with "." gets one more in front, a last line without its
// line end gets one, and the closing "." line follows.
std::string ToWireForm(std::string_view message);

}  // namespace platform::smtp
