/*
 * Checks that a connection pool outlives a restart of its database server. The test starts a
 * MariaDB of its own through the scripts/mariadb shell script, takes the login from the export
 * lines that the script prints, and opens a pool on it over TCP. It then stops the server, sees
 * statements fail, starts it again on the same port and sees the same pool work.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "internal/platform/mysql/pool.hpp"
#include "tests/support/app/app.hpp"

namespace platform::mysql {
namespace {

using ::testing::HasSubstr;

std::string Source() {
  const char* dir = std::getenv("BLOG_SOURCE_DIR");
  return dir ? dir : ".";
}

// Runs a shell command; its standard output, or nullopt when it failed.
std::optional<std::string> Shell(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  while (const size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose waits for the command and gives its exit status, so output printed before a failure is
  // dropped.
  if (pclose(p) != 0) return std::nullopt;
  return out;
}

// The value ends at the line break or at the end of the text; a missing name gives an empty
// string. The 8 counts "export " and "=": for X found at 0, the value begins at 1 + 8 = 9.
std::string ExportValue(const std::string& exports, const std::string& name) {
  const auto at = exports.find("export " + name + "=");
  if (at == std::string::npos) return {};
  const auto begin = at + name.size() + 8;
  return exports.substr(begin, exports.find('\n', begin) - begin);
}

// A MariaDB server of this test's own, so that stopping it disturbs no other test.
class PrivateServer {
 public:
  PrivateServer() {
    char tmpl[] = "/tmp/blog-mysql-restart.XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~PrivateServer() {
    if (dir_.empty()) return;
    // Stopping comes first, so that the directory is not removed under a running server.
    Stop();
    std::filesystem::remove_all(dir_);
  }
  std::optional<std::string> Start(const std::string& port) {
    return Shell(Source() + "/scripts/mariadb start " + dir_ + " " + port + " 2>/dev/null");
  }
  bool Stop() { return Shell(Source() + "/scripts/mariadb stop " + dir_).has_value(); }

 private:
  std::string dir_;
};

TEST(PoolRestart, StatementsFailWhileTheServerIsDownAndWorkAgainAfterItsRestart) {
  if (!std::getenv("BLOG_DB_SOCKET")) GTEST_SKIP() << "BLOG_DB_SOCKET is not set: no test server";
  const std::string port_text = std::to_string(test_support::FreePort());
  PrivateServer server;
  const auto exports = server.Start(port_text);
  ASSERT_TRUE(exports) << "the private server did not start";

  auto pool = Pool::Open({.user = ExportValue(*exports, "BLOG_DB_USER"),
                          .password = ExportValue(*exports, "BLOG_DB_PASSWORD"),
                          .host = "127.0.0.1",
                          .port = port_text,
                          .database = ExportValue(*exports, "BLOG_DB_NAME")});
  ASSERT_TRUE(pool);
  Context ctx;
  const auto count = [&] {
    return (*pool)->Exec(ctx, "SELECT COUNT(*) FROM tag WHERE id > ?", {0});
  };
  // The ping leaves an idle connection in the pool, which the stop below turns bad.
  ASSERT_EQ((*pool)->Ping(ctx).Text(), "");

  ASSERT_TRUE(server.Stop());
  ::testing::internal::CaptureStderr();
  // The first round meets the dead idle connection, the second an empty pool; both must end in a
  // refused connect.
  for (int i = 0; i < 2; ++i) {
    auto down = count();
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error().Text(), "connect to 127.0.0.1:" + port_text + ": Connection refused");
  }
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("closing bad idle connection: "));

  // The port must be the same one, as the pool still connects to the address given to Open.
  ASSERT_TRUE(server.Start(port_text));
  auto up = count();
  EXPECT_TRUE(up) << up.error().Text();
  EXPECT_EQ((*pool)->Ping(ctx).Text(), "");
}

}  // namespace
}  // namespace platform::mysql
