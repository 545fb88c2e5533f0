#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::password {

// Says whether a presented user and password may log in.
using CredentialCheck = std::function<bool(std::string_view user, std::string_view password)>;

// Passwords longer than this are refused before any digest or hash is made of them.
inline constexpr std::size_t kMaxPasswordBytes = 4096;

// The user and password compared with the ones given, in constant time.
CredentialCheck PlainCredentials(std::string user, std::string password);

// The user compared in constant time, the password against an Argon2id hash in the PHC string
// form, through a VerificationMemo of its own; an error when the hash does not parse.
Result<CredentialCheck> HashedCredentials(std::string user, std::string_view phcHash);

}  // namespace platform::password
