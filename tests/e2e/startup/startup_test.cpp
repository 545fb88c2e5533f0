/*
 * Runs the built server as a child process and checks how it starts or refuses to: exit status,
 * the exact text on stdout and stderr, and whether its port is open. Cases that must fail go
 * through RunToEnd, and those about a fatal error pass stderr to FatalText, which insists on a
 * single stamped line. Cases that must keep running hold the App and look at its port instead. A
 * Listener posing as the database shows that help and config errors come before any connection is
 * tried.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/app/app.hpp"
#include "tests/support/db/test_database.hpp"
#include "tests/support/tcp/tcp_table.hpp"

namespace {

using test_support::App;
using test_support::AppOptions;

// Compared byte for byte with stderr, so the tab after the four spaces matters.
constexpr std::string_view kUsage =
    "Usage of ./app:\n"
    "  -config string\n"
    "    \tpath to .env config (default \"../../config/.env\")\n";

// A status of -1 means that the process never ended by itself.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// For command lines and configs that must make the server exit. If it is still running when
// WaitExit gives up, it is stopped, the test is marked failed and the caller gets -1.
Outcome RunToEnd(const AppOptions& options) {
  App app = App::Start(options);
  auto status = app.WaitExit();
  if (!status) {
    app.Stop();
    ADD_FAILURE() << "the server kept running; stderr:\n" << app.Stderr();
  }
  return {status.value_or(-1), app.Stdout(), app.Stderr()};
}

AppOptions WithArgs(std::vector<std::string> args, std::vector<std::string> config = {}) {
  AppOptions options;
  options.args = std::move(args);
  options.config = std::move(config);
  return options;
}

// The text of the one fatal line on stderr, ignoring the database client's own "[mysql] "
// lines; fails the test unless there is exactly one line and it is stamped
// "YYYY/MM/DD HH:MM:SS ".
std::string FatalText(const std::string& err) {
  // Group 1 is what follows the stamp: "2024/03/05 10:00:00 open missing.env: no such file or
  // directory" yields the text from "open" on.
  static const std::regex kStamped(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (.*))");
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("[mysql] ")) lines.push_back(line);
  }
  // Checked separately because getline returns the last line the same way with or without its
  // newline.
  EXPECT_TRUE(err.ends_with('\n')) << err;
  if (lines.size() != 1) {
    ADD_FAILURE() << "want one fatal line, stderr:\n" << err;
    return "";
  }
  std::smatch match;
  if (!std::regex_match(lines[0], match, kStamped)) {
    ADD_FAILURE() << "not a stamped line: " << lines[0];
    return "";
  }
  return match[1];
}

// APP_PORT has to stay first: the test without a port removes it by erasing the first element.
std::vector<std::string> DbConfig(int app_port, const test_support::DbSettings& db) {
  return {"APP_PORT=" + std::to_string(app_port),
          "DB_HOST=" + db.host,
          "DB_PORT=" + db.port,
          "DB_NAME=" + db.name,
          "DB_USER=" + db.user,
          "DB_PASSWORD=" + db.password};
}

// A loopback socket that listens but never accepts, to see whether anyone connected.
class Listener {
 public:
  // Non-blocking, so that Connected can answer at once when nobody came; close-on-exec, so that
  // the server under test does not inherit the socket.
  Listener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port is left at zero, so the system picks a free one, and getsockname reads it back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bool ok = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
              listen(fd_, 8) == 0 &&
              getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    if (!ok) throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
  }
  // A copy would close the same descriptor a second time.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { close(fd_); }

  int port() const { return port_; }
  // The kernel completes connections up to the backlog without accept, so one made earlier is
  // still waiting here even if the client has exited. Each call takes one connection off the
  // queue.
  bool Connected() const {
    int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    close(client);
    return true;
  }

 private:
  int fd_;
  int port_ = 0;
};

// The port of a socket that the process listens on at 0.0.0.0, found through /proc; nullopt
// when there is none within the timeout or the process ends first.
std::optional<int> ListeningOnEveryInterface(App& app) {
  const std::filesystem::path fds =
      std::filesystem::path("/proc") / std::to_string(app.Pid()) / "fd";
  // Up to 1000 tries 20 ms apart, about 20 seconds. The zero timeout only asks whether the process
  // has ended.
  for (int attempt = 0; attempt < 1000 && !app.WaitExit(std::chrono::milliseconds(0)); ++attempt) {
    // Read again on each try, since the listening socket appears only once start-up is far enough
    // along.
    const auto own = test_support::SocketDescriptors(fds);
    for (const auto& e : test_support::TcpTable()) {
      // State 0A is LISTEN in the kernel's table. The address is 8 hex digits and a colon, so the
      // port starts at index 9: "00000000:1F90" gives 8080. The inode check keeps out sockets of
      // other processes.
      if (e.state == "0A" && e.local.starts_with("00000000:") && own.contains(e.inode))
        return std::stoi(e.local.substr(9), nullptr, 16);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

TEST(StartupTest, HelpWritesUsageAndExitsZeroBeforeReadingTheConfig) {
  Listener db;
  const std::vector<std::string> config = {"DB_HOST=127.0.0.1",
                                           "DB_PORT=" + std::to_string(db.port())};
  // The last case also names a config that does not exist; exit status 0 shows that help is
  // answered before the file is opened.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-help"}, {"--help"}, {"-config", "missing.env", "-h"}}) {
    Outcome run = RunToEnd(WithArgs(args, config));
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.err, kUsage);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(db.Connected());
}

TEST(StartupTest, BadCommandLineWritesErrorLineAndUsageAndExitsTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Two dashes are accepted, as "--help" shows above, but three are a syntax error.
  for (const Case& c : std::vector<Case>{
           {{"-x"}, "flag provided but not defined: -x"},
           {{"-config"}, "flag needs an argument: -config"},
           {{"---config", "a"}, "bad flag syntax: ---config"},
       }) {
    Outcome run = RunToEnd(WithArgs(c.args));
    EXPECT_EQ(run.status, 2) << c.error;
    // Unlike a fatal error, this line has no time stamp, so the whole of stderr can be compared.
    EXPECT_EQ(run.err, c.error + "\n" + std::string(kUsage));
    EXPECT_EQ(run.out, "");
  }
}

TEST(StartupTest, ConfigFailureIsOneFatalLineAndExitStatusOne) {
  Listener db;
  const int port = test_support::FreePort();
  const std::vector<std::string> config = {"APP_PORT=" + std::to_string(port), "DB_HOST=127.0.0.1",
                                           "DB_PORT=" + std::to_string(db.port())};
  std::vector<std::string> too_long = config;
  // "STATIC_VERSION=" is 15 characters, so the line comes to exactly 65536 bytes, which is already
  // too long.
  too_long.push_back("STATIC_VERSION=" + std::string(65536 - 15, 'v'));
  // Puts the valid lines ahead of the faulty one, so that the faulty setting is the only thing to
  // complain about.
  auto with = [&](std::vector<std::string> lines) {
    lines.insert(lines.begin(), config.begin(), config.end());
    return WithArgs({"-config", "../../config/.env"}, lines);
  };

  struct Case {
    AppOptions options;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {WithArgs({"-config", "missing.env"}, config),
            "open missing.env: no such file or directory"},
           {WithArgs({"-config", "../../config"}, config), "read ../../config: is a directory"},
           {WithArgs({"-config", "../../config/.env"}, too_long),
            "read ../../config/.env: line too long"},
           {with({"COMPRESSION=br,zstd"}),
            "COMPRESSION: unknown encoding \"zstd\" (known: br, gzip)"},
           {with({"COMPRESSION=gzip,gzip"}), "COMPRESSION: encoding \"gzip\" is named twice"},
           {with({"STATIC_CACHE=yes"}), "STATIC_CACHE: \"yes\" is neither on nor off"},
           {with({"CACHE_SINGLE_FLIGHT=1"}), "CACHE_SINGLE_FLIGHT: \"1\" is neither on nor off"},
           {with({"SITE_URL=https://blog.example.ru/blog"}),
            "SITE_URL: want http:// or https://, a host and an optional port, with no path, query "
            "or fragment; got \"https://blog.example.ru/blog\""},
           {with({"PAGE_SIZE=-5"}), "PAGE_SIZE: want a whole number from 0 to 1000; got \"-5\""},
           {with({"DB_STATEMENT_CACHE=lots"}),
            "DB_STATEMENT_CACHE: want a whole number from 0 to 1048576; got \"lots\""},
       }) {
    Outcome run = RunToEnd(c.options);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_EQ(FatalText(run.err), c.error);
    EXPECT_FALSE(test_support::Listening(port));
  }
  // Asked once after all the cases: a connection from any of them would still be in the queue.
  EXPECT_FALSE(db.Connected()) << "the database was contacted after a config failure";
}

TEST(StartupTest, UnreachableDatabaseIsFatal) {
  const int port = test_support::FreePort();
  AppOptions options;
  // The second free port has nobody listening on it, so the connection to the database is refused.
  options.config = DbConfig(
      port, {"127.0.0.1", std::to_string(test_support::FreePort()), "blog", "blog", "secret"});
  Outcome run = RunToEnd(options);
  EXPECT_EQ(run.status, 1);
  // Only requires some text after the stamp; the wording of this error is not fixed here.
  EXPECT_NE(FatalText(run.err), "");
  EXPECT_FALSE(test_support::Listening(port));
}

TEST(StartupTest, RefusedDatabaseLoginIsFatalWithTheServersError) {
  std::unique_ptr<test_support::TestDatabase> db;
  BLOG_OPEN_TEST_DATABASE(db);
  test_support::DbSettings settings = db->Settings();
  // Host, user and database stay right, so the server is reached and it is the login that fails.
  settings.password += "-wrong";
  const int port = test_support::FreePort();
  AppOptions options;
  options.config = DbConfig(port, settings);
  Outcome run = RunToEnd(options);
  EXPECT_EQ(run.status, 1);
  std::string text = FatalText(run.err);
  // 1045 is MySQL's code for a refused login. The message should carry the server's own error but
  // not the password that was tried.
  EXPECT_NE(text.find("1045"), std::string::npos) << text;
  EXPECT_NE(text.find("Access denied for user"), std::string::npos) << text;
  EXPECT_EQ(text.find(settings.password), std::string::npos) << "the password was logged";
  EXPECT_FALSE(test_support::Listening(port));
}

TEST(StartupTest, SecondServerOnTheSamePortFailsAndTheFirstKeepsServing) {
  std::unique_ptr<test_support::TestDatabase> db;
  BLOG_OPEN_TEST_DATABASE(db);
  AppOptions options;
  options.config = DbConfig(test_support::FreePort(), db->Settings());

  App first = App::Start(options);
  ASSERT_TRUE(first.WaitListening()) << first.Stderr();
  // The same options mean the same port, which the first server already holds.
  Outcome second = RunToEnd(options);
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(std::regex_search(FatalText(second.err),
                                std::regex("address already in use", std::regex::icase)))
      << second.err;
  // Watches the first server for another 200 ms, so that one brought down by the failed start
  // would be noticed.
  EXPECT_FALSE(first.WaitExit(std::chrono::milliseconds(200))) << first.Stderr();
  EXPECT_TRUE(test_support::Listening(first.Port()));
}

TEST(StartupTest, EmptyOrMissingAppPortListensOnAPortTheSystemPicks) {
  std::unique_ptr<test_support::TestDatabase> db;
  BLOG_OPEN_TEST_DATABASE(db);
  std::vector<std::string> missing = DbConfig(0, db->Settings());
  missing.erase(missing.begin());
  std::vector<std::string> empty = missing;
  empty.push_back("APP_PORT=");
  // The setting is absent in one config and present without a value in the other. The test cannot
  // know the port beforehand, so it is looked up from the process's own sockets.
  for (const auto& config : {missing, empty}) {
    AppOptions options;
    options.config = config;
    App app = App::Start(options);
    const std::optional<int> port = ListeningOnEveryInterface(app);
    ASSERT_TRUE(port.has_value()) << app.Stderr();
    EXPECT_GT(*port, 0);
    EXPECT_TRUE(test_support::Listening(*port));
    EXPECT_FALSE(app.WaitExit(std::chrono::milliseconds(0))) << app.Stderr();
  }
}

// A tree without db/migrations would start on a schema it cannot know, and fail every save.
TEST(StartupTest, AMissingMigrationsFolderIsFatalAndNamesIt) {
  std::unique_ptr<test_support::TestDatabase> db;
  BLOG_OPEN_TEST_DATABASE(db);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("startup-no-db-" + std::to_string(getpid()));
  // A directory left by an earlier process with the same id would spoil the case, so it is cleared
  // first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  AppOptions options;
  // The directory exists but is empty, so it is the migrations folder inside it that cannot be
  // opened.
  options.db = dir;
  const int port = test_support::FreePort();
  options.config = DbConfig(port, db->Settings());
  App app = App::Start(options);
  const auto status = app.WaitExit();
  // Removed before the assertions, so that a failure does not leave it behind.
  fs::remove_all(dir);
  ASSERT_TRUE(status) << app.Stderr();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(FatalText(app.Stderr()), "migrations in " +
                                         (app.Root() / "db" / "migrations").string() +
                                         ": No such file or directory");
  EXPECT_FALSE(test_support::Listening(port));
}

}  // namespace

// The server brings an old database up to date before it listens; a file that fails is one
// fatal line naming it and the server's error, and nothing listens.
TEST(StartupTest, PendingMigrationsRunBeforeListeningAndAFailedOneIsFatal) {
  namespace fs = std::filesystem;
  std::string why;
  bool skip = false;
  // Created without the schema, so that the server has migrations to run. Called directly because
  // the other tests' macro has no place for this argument.
  auto db = test_support::TestDatabase::Create(&why, &skip, /*migrated=*/false);
  // Create reports through the flag whether the test should be skipped; any other failure to get a
  // database fails it.
  if (!db && skip) GTEST_SKIP() << why;
  ASSERT_TRUE(db) << why;
  const fs::path dir = fs::temp_directory_path() / ("startup-db-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "migrations");
  // The INSERT counts the runs: the table is created only if absent, but each run of the file
  // would add a row. The stream closes with this statement, before the server reads the directory.
  std::ofstream(dir / "migrations" / "0001_seen.sql")
      << "CREATE TABLE IF NOT EXISTS seen (v INT);\nINSERT INTO seen VALUES (1);\n";

  AppOptions options;
  options.db = dir;
  const int port = test_support::FreePort();
  options.config = DbConfig(port, db->Settings());
  {
    App app = App::Start(options);
    ASSERT_TRUE(app.WaitListening()) << app.Stderr();
    // Asked as soon as the port is open, so the row shows that the migration ran before listening
    // began.
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM seen")[0][0], "1");
    // The first server has to be gone before the second run, which uses the same port; otherwise
    // that run could fail for the wrong reason.
    app.Stop();
  }

  std::ofstream(dir / "migrations" / "0002_broken.sql") << "ALTER TABLE missing ADD x INT;\n";
  Outcome run = RunToEnd(options);
  fs::remove_all(dir);
  EXPECT_EQ(run.status, 1);
  // 1146 is MySQL's code for a table that does not exist. The message names the file and then
  // gives the server's error.
  EXPECT_EQ(FatalText(run.err), "migration 0002_broken.sql: Error 1146: Table '" +
                                    db->Settings().name + ".missing' doesn't exist");
  EXPECT_FALSE(test_support::Listening(port));
  // Still one row, so the second start did not run 0001 again.
  EXPECT_EQ(db->Query("SELECT COUNT(*) FROM seen")[0][0], "1");
}
