/*
 * Checks how the administration login is decided from a configured user, clear password and
 * password hash. AdminLogin gives nothing when the settings do not allow an area; otherwise it
 * gives a function that takes a user and a password and says whether they match. The warning about
 * a weak clear password is tested with the same kind of settings.
 */
#include "internal/server/admin_login.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/env/fake_env.hpp"

namespace {

using blog::server::AdminLogin;
using blog::server::WeakAdminPasswordWarning;

// "password" with the salt "somesalt" at m=64 MiB, t=2, p=1.
constexpr const char* kHash =
    "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc";

test_support::FakeEnv Env(std::string user, std::string password, std::string hash) {
  test_support::FakeEnv env;
  env.admin_user = std::move(user);
  env.admin_password = std::move(password);
  env.admin_password_hash = std::move(hash);
  return env;
}

TEST(AdminLoginTest, AreaExistsOnlyWithAUserAndOnePassword) {
  EXPECT_FALSE(AdminLogin(Env("", "", "")));
  EXPECT_FALSE(AdminLogin(Env("", "secret", "")));
  EXPECT_FALSE(AdminLogin(Env("", "", kHash)));
  EXPECT_FALSE(AdminLogin(Env("admin", "", "")));
  // The hash is cut off before its salt and digest. A hash that cannot be used counts as no
  // password, so there is no area even though a user is set.
  EXPECT_FALSE(AdminLogin(Env("admin", "", "$argon2id$v=19$m=1")));
}

TEST(AdminLoginTest, ClearPasswordLetsOnlyItsLoginIn) {
  auto check = AdminLogin(Env("admin", "secret", ""));
  ASSERT_TRUE(check);
  EXPECT_TRUE((*check)("admin", "secret"));
  EXPECT_FALSE((*check)("admin", "secret2"));
  EXPECT_FALSE((*check)("admin", kHash));
  EXPECT_FALSE((*check)("root", "secret"));
}

TEST(AdminLoginTest, HashLetsOnlyItsPasswordIn) {
  auto check = AdminLogin(Env("admin", "", kHash));
  ASSERT_TRUE(check);
  EXPECT_TRUE((*check)("admin", "password"));
  // Asked a second time because one check serves many logins, and a success must not change the
  // next answer.
  EXPECT_TRUE((*check)("admin", "password"));
  EXPECT_FALSE((*check)("admin", "wrong"));
  EXPECT_FALSE((*check)("admin", kHash)) << "the hash itself is no password";
  EXPECT_FALSE((*check)("root", "password"));
}

TEST(AdminLoginTest, WeakClearPasswordInUseGetsAWarningWithoutThePassword) {
  for (const char* weak : {"short1", "administrators1"}) {
    auto warning = WeakAdminPasswordWarning(Env("admin", weak, ""));
    ASSERT_TRUE(warning) << weak;
    // Only the start of the message is fixed; the reason in the brackets may differ between the
    // two passwords.
    EXPECT_TRUE(warning->starts_with("warning: ADMIN_PASSWORD is weak (")) << *warning;
    EXPECT_EQ(warning->find(weak), std::string::npos) << *warning;
  }
  EXPECT_FALSE(WeakAdminPasswordWarning(Env("admin", "tR9$mWq2#zLx8&Pv", "")));
  EXPECT_FALSE(WeakAdminPasswordWarning(Env("admin", "", kHash)));
  // Without a user there is no login that this password could open, so its weakness is not
  // reported.
  EXPECT_FALSE(WeakAdminPasswordWarning(Env("", "short1", "")));
}

}  // namespace
