#include "internal/services/db/db.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/db/test_database.hpp"
#include "tests/support/env/fake_env.hpp"

namespace blog::db {
namespace {

using test_support::FakeEnv;
using ::testing::MatchesRegex;

// Only the five database settings matter here.
FakeEnv DatabaseEnv(const test_support::DbSettings& s) {
  FakeEnv env;
  env.db_host = s.host;
  env.db_port = s.port;
  env.db_name = s.name;
  env.db_user = s.user;
  env.db_password = s.password;
  return env;
}

// Init finds the migrations from the working directory, cmd/app of the tree, as the server does.
class InCmdApp {
 public:
  InCmdApp() {
    const char* source = std::getenv("BLOG_SOURCE_DIR");
    std::filesystem::current_path(std::filesystem::path(source ? source : ".") / "cmd" / "app");
  }
  InCmdApp(const InCmdApp&) = delete;
  InCmdApp& operator=(const InCmdApp&) = delete;
  ~InCmdApp() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_ = std::filesystem::current_path();
};

TEST(DbInit, PingsOnceAndKeepsThatConnectionIdle) {
  BLOG_TEST_DATABASE(db);
  InCmdApp cwd;
  auto pool = Init(DatabaseEnv(db->Settings()));
  ASSERT_TRUE(pool) << pool.error().Text();
  EXPECT_EQ((*pool)->IdleCount(), 1u);
  const auto sessions = [&] {
    return db->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                     db->Settings().name + "' AND USER = '" + db->Settings().user + "'")[0][0];
  };
  // The connection the migrations ran on is closed by then, but the server may list its session
  // a moment longer.
  for (int i = 0; i < 100 && sessions() != "1"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sessions(), "1");
}

TEST(DbInit, ReturnsTheFailureUnchanged) {
  BLOG_TEST_DATABASE(db);
  FakeEnv wrong_password = DatabaseEnv(db->Settings()), refused = DatabaseEnv(db->Settings()),
          bad_port = DatabaseEnv(db->Settings());
  wrong_password.db_password += "x";
  refused.db_port = "1";
  bad_port.db_port = "";
  EXPECT_THAT(Init(wrong_password).error().Text(), MatchesRegex("Error 1045: Access denied.*"));
  EXPECT_EQ(Init(refused).error().Text(), "connect to 127.0.0.1:1: Connection refused");
  EXPECT_EQ(Init(bad_port).error().Text(), "invalid port \"\"");
}

}  // namespace
}  // namespace blog::db
