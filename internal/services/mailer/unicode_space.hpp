#pragma once

#include <string_view>

namespace blog::mailer {

// s without the Unicode white space (Pattern White_Space and the space separators, U+0085 and
// U+00A0 included) at either end. Text that is not valid UTF-8 is trimmed up to the first bad
// byte from each side.
std::string_view TrimUnicodeSpace(std::string_view s);

}  // namespace blog::mailer
