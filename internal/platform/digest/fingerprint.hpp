#pragma once

#include <string>
#include <string_view>

namespace platform::digest {

// A 128-bit fingerprint of the bytes as 32 lower-case hexadecimal digits, the same on every
// machine. Made for telling versions of a content apart (entity tags): several times faster
// than SHA-256, and, unlike it, no defence against bytes chosen to collide.
std::string Fingerprint128Hex(std::string_view bytes);

}  // namespace platform::digest
