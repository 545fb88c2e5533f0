#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// What "+" stands for: itself (a path) or a blank (a form or query component).
enum class Plus { Kept, Blank };
// What a "%" without two hexadecimal digits after it does: spoil the whole text (a path) or
// stay as written (a form component, as the format's own parsing rules have it).
enum class BadEscape { Fails, Kept };

// The text with every "%" and two hexadecimal digits replaced by that byte; nullopt only for a
// bad escape under BadEscape::Fails.
std::optional<std::string> PercentDecode(std::string_view s, Plus plus, BadEscape bad);

}  // namespace platform::text
