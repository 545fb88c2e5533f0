/*
 * Checks which logins are accepted, and how often the costly check behind them runs. The memo
 * tests put a counting verifier and a hand-moved clock under the memo, so a remembered login shows
 * as a count that stays put. The later tests call the credential checkers directly, with no memo
 * between.
 */
#include "internal/platform/password/memo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "internal/platform/password/credentials.hpp"

namespace {

using platform::password::VerificationMemo;
using Clock = std::chrono::steady_clock;

// A memo over a verifier that accepts one login and counts its calls, with a clock the test
// moves.
struct MemoFixture : ::testing::Test {
  int verified = 0;
  Clock::time_point now{};
  // Both callbacks capture this and read the members above, so a test changes the time or reads
  // the count without touching the memo.
  VerificationMemo memo{[this](std::string_view user, std::string_view password) {
                          ++verified;
                          return user == "admin" && password == "right";
                        },
                        [this] { return now; }};
};

// The second check falls one second short of kLifetime and is a hit. One more second makes the age
// exactly kLifetime, which already counts as expired; the hit in between did not extend it.
TEST_F(MemoFixture, AcceptedLoginIsVerifiedOnceWithinItsLifetime) {
  EXPECT_TRUE(memo.Check("admin", "right"));
  now += VerificationMemo::kLifetime - std::chrono::seconds(1);
  EXPECT_TRUE(memo.Check("admin", "right"));
  EXPECT_EQ(verified, 1);
  now += std::chrono::seconds(1);
  EXPECT_TRUE(memo.Check("admin", "right"));
  EXPECT_EQ(verified, 2) << "an expired login must be verified again";
}

TEST_F(MemoFixture, RefusedLoginIsNeverRemembered) {
  EXPECT_FALSE(memo.Check("admin", "wrong"));
  EXPECT_FALSE(memo.Check("admin", "wrong"));
  EXPECT_EQ(verified, 2);
  EXPECT_TRUE(memo.Check("admin", "right"));
  // Other splits of the same bytes, and other passwords, are not taken for the remembered one.
  EXPECT_FALSE(memo.Check("adminr", "ight"));
  EXPECT_FALSE(memo.Check("admin", "righ"));
  EXPECT_FALSE(memo.Check("admin", "right "));
  // Two refusals, one acceptance and three near misses: 2 + 1 + 3 = 6, so none was answered from
  // memory.
  EXPECT_EQ(verified, 6);
}

TEST_F(MemoFixture, StaysBoundedAndKeepsTheNewestLogin) {
  // Accepts every login while counting it, since the count is above zero once incremented.
  VerificationMemo open([this](std::string_view, std::string_view) { return ++verified > 0; },
                        [this] { return now; });
  // The bound is inclusive, which makes kCapacity + 1 different logins, one more than fit. The
  // clock moves before each, so password 0 is strictly the oldest.
  for (std::size_t i = 0; i <= VerificationMemo::kCapacity; ++i) {
    now += std::chrono::seconds(1);
    EXPECT_TRUE(open.Check("admin", "password " + std::to_string(i)));
  }
  verified = 0;
  // The newest login is asked for before password 0, because verifying password 0 again stores it
  // and could push another entry out.
  EXPECT_TRUE(open.Check("admin", "password " + std::to_string(VerificationMemo::kCapacity)));
  EXPECT_EQ(verified, 0);
  EXPECT_TRUE(open.Check("admin", "password 0"));
  EXPECT_EQ(verified, 1) << "the oldest login should have made room";
}

TEST(HashedCredentialsTest, ChecksUserAndPasswordAgainstTheHash) {
  // "password" with the salt "somesalt" at m=64 MiB, t=2, p=1.
  auto check = platform::password::HashedCredentials(
      "admin",
      "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc");
  ASSERT_TRUE(check) << check.error().Text();
  EXPECT_TRUE((*check)("admin", "password"));
  EXPECT_TRUE((*check)("admin", "password"));
  EXPECT_FALSE((*check)("admin", "Password"));
  EXPECT_FALSE((*check)("Admin", "password"));
  // Starts with the right password but runs eight bytes past kMaxPasswordBytes.
  EXPECT_FALSE(
      (*check)("admin", "password" + std::string(platform::password::kMaxPasswordBytes, 'x')));
  // m=4194304 KiB is 4 GiB, so the hash is refused when the checker is built, before any login is
  // tried.
  EXPECT_FALSE(platform::password::HashedCredentials(
      "admin",
      "$argon2id$v=19$m=4194304,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc"));
}

TEST(PlainCredentialsTest, BothMustMatchExactly) {
  auto check = platform::password::PlainCredentials("admin", "secret");
  EXPECT_TRUE(check("admin", "secret"));
  EXPECT_FALSE(check("admin", "secret "));
  EXPECT_FALSE(check("admin", "secre"));
  EXPECT_FALSE(check("admi", "secret"));
  EXPECT_FALSE(check("", ""));
}

}  // namespace
