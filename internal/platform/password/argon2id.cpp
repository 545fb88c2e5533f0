/*
 * Makes and checks Argon2id hashes through libargon2, with the salt drawn from OpenSSL's random
 * generator and the costs, salt and hash all carried in one encoded string.
 */
#include "internal/platform/password/argon2id.hpp"

#include <argon2.h>
#include <openssl/rand.h>

#include <array>

namespace platform::password {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

}  // namespace

bool VerifyArgon2id(const Argon2idHash& hash, std::string_view password) {
  // The costs and salt come from the encoded string itself. An error inside the library, such as a
  // failed memory allocation, also counts as no match.
  return argon2id_verify(hash.encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

Result<std::string> HashPassword(std::string_view password) {
  std::array<unsigned char, kSaltBytes> salt{};
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    return Fail(Error("hash password: no random salt"));
  }
  std::string encoded(
      argon2_encodedlen(kNewPasses, kNewMemoryKiB, kNewLanes, kSaltBytes, kHashBytes, Argon2_id),
      '\0');
  const int status =
      argon2id_hash_encoded(kNewPasses, kNewMemoryKiB, kNewLanes, password.data(), password.size(),
                            salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
  if (status != ARGON2_OK) {
    return Fail(Error(std::string("hash password: ") + argon2_error_message(status)));
  }
  // argon2_encodedlen counts the terminating NUL too, so the buffer is longer than the text;
  // cutting at the first NUL keeps it out of the result.
  encoded.resize(encoded.find('\0'));
  return encoded;
}

}  // namespace platform::password
