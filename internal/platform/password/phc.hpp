#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::password {

// The costs a stored hash may ask for. Anything above is refused before it is ever tried: a
// hash that wants 4 GiB or a thousand passes would stall or kill the process on each login.
inline constexpr std::uint32_t kMaxMemoryKiB = 1024 * 1024;  // 1 GiB
inline constexpr std::uint32_t kMaxPasses = 64;
inline constexpr std::uint32_t kMaxLanes = 64;

// An Argon2id hash in the PHC string form, checked:
//   $argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>
// with the salt (at least 8 bytes) and the hash (at least 16 bytes) in unpadded standard Base64.
struct Argon2idHash {
  std::uint32_t memoryKiB = 0;
  std::uint32_t passes = 0;
  std::uint32_t lanes = 0;
  std::string encoded;  // the whole string, as given
};

// The hash, or an error saying what is wrong with the text (never quoting it).
Result<Argon2idHash> ParseArgon2id(std::string_view text);

}  // namespace platform::password
