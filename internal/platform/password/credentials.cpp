/*
 * Builds the two login checks as closures that own what they compare with: digests of the expected
 * user and password, or a digest of the user and a memo in front of the Argon2id verifier.
 */
#include "internal/platform/password/credentials.hpp"

#include <memory>
#include <utility>

#include "internal/platform/password/argon2id.hpp"
#include "internal/platform/password/constant_time.hpp"
#include "internal/platform/password/memo.hpp"
#include "internal/platform/password/phc.hpp"

namespace platform::password {

CredentialCheck PlainCredentials(std::string user, std::string password) {
  return [user = DigestedSecret(user), password = DigestedSecret(password)](
             std::string_view givenUser, std::string_view givenPassword) {
    // Both comparisons run before their results are joined; a short-circuit here would let the
    // time tell a wrong user from a wrong password.
    const bool userMatches = user.Matches(givenUser);
    const bool passwordMatches = password.Matches(givenPassword);
    return userMatches && passwordMatches;
  };
}

Result<CredentialCheck> HashedCredentials(std::string user, std::string_view phcHash) {
  auto hash = ParseArgon2id(phcHash);
  if (!hash) return Fail(hash.error());
  // Shared because a std::function must be copyable and the memo is not; copies of the check then
  // use the same remembered logins.
  auto memo = std::make_shared<VerificationMemo>(
      [hash = std::move(*hash)](std::string_view, std::string_view password) {
        return VerifyArgon2id(hash, password);
      });
  return [user = DigestedSecret(user), memo](std::string_view givenUser,
                                             std::string_view givenPassword) {
    if (givenPassword.size() > kMaxPasswordBytes) return false;
    if (!user.Matches(givenUser)) return false;
    return memo->Check(givenUser, givenPassword);
  };
}

}  // namespace platform::password
