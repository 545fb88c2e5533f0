/*
 * Runs real Argon2id hashing end to end: a fresh hash is made, parsed and verified, then a fixed
 * published hash goes through the same parse and verify steps. The fixed one ties the result to
 * the algorithm itself, which a round trip through one's own code cannot do.
 */
#include "internal/platform/password/argon2id.hpp"

#include <gtest/gtest.h>

#include <string>

#include "internal/platform/password/phc.hpp"

namespace {

using platform::password::HashPassword;
using platform::password::ParseArgon2id;
using platform::password::VerifyArgon2id;

// A test vector published with the algorithm's reference code: "password" with the salt
// "somesalt" at m=64 MiB, t=2, p=1.
constexpr const char* kKnown =
    "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc";

TEST(Argon2idTest, NewHashParsesWithItsCostsAndVerifiesOnlyItsPassword) {
  auto text = HashPassword("пароль администратора");
  ASSERT_TRUE(text) << text.error().Text();
  auto hash = ParseArgon2id(*text);
  ASSERT_TRUE(hash) << *text;
  EXPECT_EQ(hash->memoryKiB, platform::password::kNewMemoryKiB);
  EXPECT_EQ(hash->passes, platform::password::kNewPasses);
  EXPECT_EQ(hash->lanes, platform::password::kNewLanes);
  EXPECT_TRUE(VerifyArgon2id(*hash, "пароль администратора"));
  // The wrong password differs only in its last Cyrillic letter, so both have the same length in
  // UTF-8 bytes.
  EXPECT_FALSE(VerifyArgon2id(*hash, "пароль администратору"));
  EXPECT_FALSE(VerifyArgon2id(*hash, ""));
  EXPECT_NE(*HashPassword("пароль администратора"), *text) << "the salt is not random";
}

TEST(Argon2idTest, KnownHashVerifies) {
  auto hash = ParseArgon2id(kKnown);
  ASSERT_TRUE(hash) << hash.error().Text();
  EXPECT_TRUE(VerifyArgon2id(*hash, "password"));
  // The last letter goes from d (0x64) to e (0x65), a single bit.
  EXPECT_FALSE(VerifyArgon2id(*hash, "passwore"));
}

}  // namespace
