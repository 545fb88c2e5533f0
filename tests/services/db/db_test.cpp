#include "internal/services/db/db.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/db/test_database.hpp"

namespace blog::db {
namespace {

using ::testing::MatchesRegex;

// Only the five database settings matter here.
class FakeEnv : public IEnv {
 public:
  explicit FakeEnv(const test_support::DbSettings& s)
      : host(s.host), port(s.port), name(s.name), user(s.user), password(s.password) {}
  std::string host, port, name, user, password, none;
  const std::string& GetAdminEmail() const override { return none; }
  const std::string& GetAdminPassword() const override { return none; }
  const std::string& GetAdminUser() const override { return none; }
  const std::string& GetAppPort() const override { return none; }
  const std::string& GetDBHost() const override { return host; }
  const std::string& GetDBName() const override { return name; }
  const std::string& GetDBPassword() const override { return password; }
  const std::string& GetDBPort() const override { return port; }
  const std::string& GetDBUser() const override { return user; }
  const std::string& GetSMTPHost() const override { return none; }
  const std::string& GetSMTPPassword() const override { return none; }
  const std::string& GetSMTPPort() const override { return none; }
  const std::string& GetSMTPUser() const override { return none; }
  const std::string& GetStaticVersion() const override { return none; }
  bool IsGAEnabled() const override { return false; }
  const std::string& GetCompression() const override { return none; }
  bool IsStaticCacheEnabled() const override { return false; }
  bool IsCacheSingleFlight() const override { return false; }
  bool IsCacheSharedParts() const override { return false; }
  bool IsCacheFlushAffected() const override { return false; }
  std::size_t GetDBStatementCache() const override { return 0; }
  std::size_t GetDBIdleConnections() const override { return 2; }
  const std::string& GetSiteURL() const override { return none; }
  const std::string& GetSiteAuthor() const override { return none; }
  std::size_t GetPageSize() const override { return 0; }
  std::chrono::milliseconds GetCacheSync() const override { return {}; }
  const std::string& GetMetricsAddr() const override { return none; }
  const std::string& GetAccessLog() const override { return none; }
  const std::string& GetTrustedProxy() const override { return none; }
};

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
  auto pool = Init(FakeEnv(db->Settings()));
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
  FakeEnv wrong_password(db->Settings()), refused(db->Settings()), bad_port(db->Settings());
  wrong_password.password += "x";
  refused.port = "1";
  bad_port.port = "";
  EXPECT_THAT(Init(wrong_password).error().Text(), MatchesRegex("Error 1045: Access denied.*"));
  EXPECT_EQ(Init(refused).error().Text(), "connect to 127.0.0.1:1: Connection refused");
  EXPECT_EQ(Init(bad_port).error().Text(), "invalid port \"\"");
}

}  // namespace
}  // namespace blog::db
