#pragma once

// Runs the built server binary the way it is deployed, for end-to-end tests.
//
// Start() makes a temporary tree T:
//   T/internal/templates -> the repository's internal/templates (or AppOptions::templates)
//   T/web                -> the repository's web (or AppOptions::web)
//   T/db                 -> the repository's db, with its migrations (or AppOptions::db)
//   T/config/.env           AppOptions::config, one line each, each ended by a line feed
//   T/cmd/app/app        -> $BLOG_BINARY_DIR/bin/app (default: this build's bin/app)
// and runs "./app -config ../../config/.env" (or "./app" + AppOptions::args) with the working
// directory T/cmd/app, standard input from /dev/null, and standard output and standard error
// captured to files. The destructor stops the process and removes T.
//
//   test_support::AppOptions options;
//   options.config = {"APP_PORT=" + std::to_string(port), "DB_HOST=127.0.0.1", ...};
//   auto app = test_support::App::Start(options);
//   ASSERT_TRUE(app.WaitListening()) << app.Stderr();
//
// Setting up the tree or starting the process throws std::runtime_error.

#include <sys/types.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct AppOptions {
  // Lines of T/config/.env. The last "APP_PORT=" line tells WaitListening() which port to watch.
  std::vector<std::string> config;
  // Arguments after the program name; unset means {"-config", "../../config/.env"}.
  std::optional<std::vector<std::string>> args;
  // Directories that T/internal/templates, T/web and T/db point to instead of the repository's.
  std::optional<std::filesystem::path> templates;
  std::optional<std::filesystem::path> web;
  std::optional<std::filesystem::path> db;
};

class App {
 public:
  static App Start(const AppOptions& options);

  App(App&& other) noexcept;
  App& operator=(App&&) = delete;
  App(const App&) = delete;
  ~App();

  // True once 127.0.0.1:Port() accepts a connection while the process runs; false when the
  // process has exited or the timeout passed first. Another process that already holds the
  // port makes this true too, so a test expecting a failed start uses WaitExit() instead.
  bool WaitListening(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // The exit status once the process has ended: its exit code, or 128 + the signal number when
  // a signal ended it. Empty when it still runs at the timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // SIGTERM, then SIGKILL when it has not ended within the timeout; returns the exit status
  // as WaitExit() does. Harmless once the process has ended.
  int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::string Stdout() const;
  std::string Stderr() const;

  // The port of the last "APP_PORT=" config line, 0 when there is none or it is not a number.
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // The tree T.
  const std::filesystem::path& Root() const { return root_; }

 private:
  App(std::filesystem::path root, pid_t pid, int port);
  // Reaps the process without blocking; true once it has ended.
  bool Reap();

  std::filesystem::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::optional<int> status_;
};

// A TCP port on 127.0.0.1 that nothing listened on a moment ago, and that no other test
// process of this user has been given while it runs: tests run in parallel, and two servers
// handed one port would have one test's requests answered by the other's server.
int FreePort();

// True when something accepts a TCP connection on 127.0.0.1:port.
bool Listening(int port);

}  // namespace test_support
