/*
 * Pins down when WeaknessOf gives a reason for refusing a password and when it returns nothing.
 */
#include "internal/platform/password/strength.hpp"

#include <gtest/gtest.h>

namespace {

using platform::password::WeaknessOf;

TEST(PasswordStrengthTest, ShortOrDictionaryPasswordsAreWeak) {
  for (const char* weak : {"", "Xq7#vLp2!kZ", "ёжикёжикёж", "administrators1", "Administration",
                           "aaaaaaaaaaaaaaaa", "abcdefghijklmn"}) {
    auto reason = WeaknessOf(weak);
    ASSERT_TRUE(reason) << weak;
    // The reason must not quote the password. Every string contains the empty one, so that case
    // searches for a \x01 byte instead.
    EXPECT_EQ(reason->find(weak[0] ? weak : "\x01"), std::string::npos) << *reason;
  }
  EXPECT_EQ(*WeaknessOf("Xq7#vLp2!kZ"), "shorter than 12 characters");
}

TEST(PasswordStrengthTest, LongRandomPasswordsAreNot) {
  for (const char* strong : {"Xq7#vLp2!kZw", "tR9$mWq2#zLx8&Pv", "ёжик7#Щ9ръЮ!ф"}) {
    EXPECT_FALSE(WeaknessOf(strong)) << strong << ": " << WeaknessOf(strong).value_or("");
  }
}

}  // namespace
