#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/password/phc.hpp"

namespace platform::password {

// The costs of a new hash: 64 MiB, three passes, one lane (about 0.1 s on one core), with a
// random 16-byte salt and a 32-byte hash.
inline constexpr std::uint32_t kNewMemoryKiB = 64 * 1024;
inline constexpr std::uint32_t kNewPasses = 3;
inline constexpr std::uint32_t kNewLanes = 1;

// True when the password is the one the hash was made from. Runs the full hash at its costs.
bool VerifyArgon2id(const Argon2idHash& hash, std::string_view password);

// A new hash of the password in the PHC string form, at the costs above.
Result<std::string> HashPassword(std::string_view password);

}  // namespace platform::password
