#pragma once

#include <string>
#include <string_view>

namespace platform::form {

// s in double quotes with escapes, for naming a key inside an error text: quote and
// backslash escaped, control characters and bytes that are not valid UTF-8 written as
// \n, \t, \xNN or \u00NN; other characters as they are.
std::string Quote(std::string_view s);

}  // namespace platform::form
