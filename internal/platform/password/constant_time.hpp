#pragma once

#include <string_view>

namespace platform::password {

// True when both texts are equal, in a time that tells nothing of where they differ or of the
// length of `expected` (both are digested first).
bool EqualInConstantTime(std::string_view given, std::string_view expected);

}  // namespace platform::password
