#pragma once

#include <string>
#include <string_view>

namespace platform::digest {

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace platform::digest
