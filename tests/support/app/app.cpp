/*
 * Runs a server binary as a child process in a temporary directory tree and hands out TCP ports
 * for such servers. Start builds the tree, spawns the child and returns an App that owns both. The
 * waiting and stopping methods poll through Reap, which stores the exit status once the child has
 * ended, so later calls answer from that status without touching the pid again. The child's output
 * goes to two files in the tree and can be read until the App is destroyed. FreePort stands apart
 * from App: a test calls it first and puts the result into the config lines.
 */
#include "tests/support/app/app.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace test_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(20);

[[noreturn]] void Throw(const std::string& what) { throw std::runtime_error("test app: " + what); }

// The error number is a parameter because the posix_spawn functions return it instead of setting
// errno.
[[noreturn]] void ThrowErrno(const std::string& what, int err) {
  Throw(what + ": " + std::strerror(err));
}

// An empty variable counts as unset, so both cases give the built-in path.
fs::path EnvPath(const char* name, const char* built_in) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : built_in;
}

fs::path MakeTempRoot() {
  const char* work = std::getenv("BLOG_TEST_WORK");
  fs::path base = (work != nullptr && *work != '\0') ? fs::path(work) : fs::temp_directory_path();
  std::string pattern = (base / "app.XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ThrowErrno("mkdtemp " + pattern, errno);
  return pattern;
}

// The last matching line decides, even when its value is bad: "APP_PORT=8080" followed by
// "APP_PORT=x" gives 0, not 8080.
int PortOf(const std::vector<std::string>& config) {
  constexpr std::string_view kKey = "APP_PORT=";
  int port = 0;
  for (const std::string& line : config) {
    if (!line.starts_with(kKey)) continue;
    std::string value = line.substr(kKey.size());
    char* end = nullptr;
    long parsed = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a number from 1 to 65535. For "80a" end stops at the 'a' and the
    // port becomes 0; a number too large for long is clamped by strtol and fails the upper bound.
    port = (!value.empty() && *end == '\0' && parsed > 0 && parsed < 65536) ? int(parsed) : 0;
  }
  return port;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // A failed open shows up here as well, because the stream is then already in a failed state.
  if (!out.flush()) Throw("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Exit code 3 gives 3, and an end by SIGKILL (signal 9) gives 128 + 9 = 137, as a shell reports
// it.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// Owns the file actions of one spawn.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

pid_t Spawn(const fs::path& root, const fs::path& cwd, const std::vector<std::string>& args) {
  const std::string out = (root / "stdout").string();
  const std::string err = (root / "stderr").string();
  const std::string dir = cwd.string();
  FileActions actions;
  // The child carries out these actions in the order they are added. The opens come before the
  // chdir, so a relative root still resolves against the parent's working directory.
  int rc = posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) {
    rc = posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, out.c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (rc == 0) {
    rc = posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, err.c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(actions.get(), dir.c_str());
  if (rc != 0) ThrowErrno("posix_spawn_file_actions", rc);

  std::vector<char*> argv;
  // The pointers borrow the strings in args, which outlive the spawn call. The cast is needed for
  // the C signature; posix_spawn does not modify the strings.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The path is resolved in the child after the chdir, like a shell started in cmd/app would.
  rc = posix_spawn(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
  if (rc != 0) ThrowErrno("spawn " + args[0] + " in " + dir, rc);
  return pid;
}

}  // namespace

App App::Start(const AppOptions& options) {
  const fs::path source = EnvPath("BLOG_SOURCE_DIR", BLOG_BUILT_SOURCE_DIR);
  const fs::path binary = EnvPath("BLOG_BINARY_DIR", BLOG_BUILT_BINARY_DIR) / "bin" / "app";
  if (!fs::exists(binary)) Throw(binary.string() + " is not built");

  const fs::path root = MakeTempRoot();
  // Until the App is constructed nothing owns the tree, so a failure in any step below has to
  // remove it here before the exception goes on.
  try {
    fs::create_directories(root / "internal");
    fs::create_directories(root / "config");
    fs::create_directories(root / "cmd" / "app");
    // The repository's directories are linked, not copied. remove_all deletes a symlink without
    // following it, so removing the tree leaves their contents alone.
    fs::create_directory_symlink(options.templates.value_or(source / "internal" / "templates"),
                                 root / "internal" / "templates");
    fs::create_directory_symlink(options.web.value_or(source / "web"), root / "web");
    fs::create_directory_symlink(options.db.value_or(source / "db"), root / "db");
    fs::create_symlink(binary, root / "cmd" / "app" / "app");

    std::string config;
    for (const std::string& line : options.config) config += line + "\n";
    WriteFile(root / "config" / ".env", config);

    std::vector<std::string> args = {"./app"};
    const std::vector<std::string> default_args = {"-config", "../../config/.env"};
    // An args list that is set but empty runs the program with no arguments, since value_or
    // replaces only an unset optional. The reference extends the life of the returned temporary to
    // the end of the block.
    const auto& rest = options.args.value_or(default_args);
    args.insert(args.end(), rest.begin(), rest.end());
    return App(root, Spawn(root, root / "cmd" / "app", args), PortOf(options.config));
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    throw;
  }
}

App::App(std::filesystem::path root, pid_t pid, int port)
    : root_(std::move(root)), pid_(pid), port_(port) {}

// The source loses its pid and its root, so its destructor neither signals the child nor deletes
// the tree that now belong to the new object.
App::App(App&& other) noexcept
    : root_(std::move(other.root_)),
      pid_(std::exchange(other.pid_, -1)),
      port_(other.port_),
      status_(other.status_) {
  // A moved-from path has an unspecified value, and the destructor tests for an empty one.
  other.root_.clear();
}

// The child is stopped before its working directory and output files are removed. If it has
// already been reaped, Stop returns at once with the stored status.
App::~App() {
  if (pid_ > 0) Stop();
  if (!root_.empty()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

bool App::Reap() {
  // Once waitpid has collected the child, the kernel may give its pid to another process, so a
  // stored status must end the call before waitpid is reached.
  if (status_) return true;
  if (pid_ <= 0) return true;  // moved from: waitpid and kill would reach other processes
  int wait_status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs; status_ then stays empty and the caller
  // goes on polling.
  if (waitpid(pid_, &wait_status, WNOHANG) == pid_) status_ = StatusOf(wait_status);
  return status_.has_value();
}

bool App::WaitListening(std::chrono::milliseconds timeout) {
  if (port_ == 0) throw std::logic_error("test app: the config names no APP_PORT to watch");
  const auto deadline = Clock::now() + timeout;
  // Reap comes before the probe, so a child seen to have exited gives false even if another
  // process answers on the port. The deadline is checked after the probe, so a zero timeout still
  // tries once.
  while (!Reap()) {
    if (Listening(port_)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

std::optional<int> App::WaitExit(std::chrono::milliseconds timeout) {
  // The loop below reaps before it looks at the clock, so a zero timeout still collects a child
  // that has already ended.
  const auto deadline = Clock::now() + timeout;
  while (!Reap() && Clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
  return status_;
}

int App::Stop(std::chrono::milliseconds timeout) {
  // The -1 covers a moved-from App, for which Reap returns true without a status.
  if (Reap()) return status_.value_or(-1);
  // Reap has just found the child uncollected, so the pid still belongs to it even if it ends
  // before the signal arrives.
  kill(pid_, SIGTERM);
  if (WaitExit(timeout)) return *status_;
  kill(pid_, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait may block without a timeout.
  int wait_status = 0;
  if (waitpid(pid_, &wait_status, 0) == pid_) status_ = StatusOf(wait_status);
  return status_.value_or(-1);
}

std::string App::Stdout() const { return ReadFile(root_ / "stdout"); }

std::string App::Stderr() const { return ReadFile(root_ / "stderr"); }

namespace {

// A TCP socket closed when it goes out of scope.
class Socket {
 public:
  // SOCK_CLOEXEC keeps the descriptor from being inherited by a server that is spawned meanwhile.
  Socket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) ThrowErrno("socket", errno);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A port given to this process: its lock file stays locked until the process ends, so other
// test processes pass the port over. The lock, not the file, is the claim: a file left behind
// by an ended process claims nothing.
class PortClaim {
 public:
  static std::optional<PortClaim> Take(int port) {
    // The directory is made on the first call and reused; the user id in its name gives each user
    // a separate one.
    static const fs::path dir = [] {
      fs::path d = fs::temp_directory_path() / ("blog-test-ports-" + std::to_string(getuid()));
      fs::create_directories(d);
      return d;
    }();
    const fs::path file = dir / std::to_string(port);
    // The lock belongs to the open file description. Without O_CLOEXEC a spawned server would
    // inherit the descriptor and could hold the lock after this process has ended.
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) ThrowErrno("open " + file.string(), errno);
    // LOCK_NB makes a taken port fail at once instead of waiting. A second open of the same file
    // conflicts even within one process, so a port kept here is not handed out twice.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return std::nullopt;
    }
    return PortClaim(fd);
  }

  // The source is left with -1; if it closed the shared descriptor, the lock would be lost.
  PortClaim(PortClaim&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  PortClaim(const PortClaim&) = delete;
  PortClaim& operator=(const PortClaim&) = delete;
  PortClaim& operator=(PortClaim&&) = delete;
  ~PortClaim() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  explicit PortClaim(int fd) : fd_(fd) {}
  int fd_;
};

// Keeps a claim for the rest of the process.
void Keep(PortClaim claim) {
  // The statics hold the descriptors open until the process exits, and the mutex lets several
  // threads claim ports.
  static std::mutex mutex;
  static std::vector<PortClaim> claims;
  std::lock_guard lock(mutex);
  claims.push_back(std::move(claim));
}

}  // namespace

int FreePort() {
  // Below the kernel's range for outgoing connections: a port in that range can become the
  // local end of some connection before the server binds it.
  int ephemeralLow = 32768;
  // If the file cannot be opened, the extraction leaves the default of 32768 in place.
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
  const int low = 10000;
  // With 32768 the ports run from 10000 to 32767. If the kernel's range starts at 1024, high
  // becomes 11000, so the distribution still gets a valid range.
  const int high = std::max(low + 1000, ephemeralLow - 1);
  std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
  std::uniform_int_distribution<int> pick(low, high);
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int port = pick(random);
    // The socket lives for one attempt. It still holds the port while the claim is taken, and
    // closes on return so that the server can bind.
    Socket s;
    sockaddr_in addr = Loopback(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);  // the server listens on every interface
    if (bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) continue;
    std::optional<PortClaim> claim = PortClaim::Take(port);
    if (!claim) continue;
    Keep(std::move(*claim));
    return port;
  }
  throw std::runtime_error("no free port below " + std::to_string(high));
}

// A successful probe reaches the server as a connection that is closed without sending a byte.
bool Listening(int port) {
  Socket s;
  sockaddr_in addr = Loopback(port);
  return connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

}  // namespace test_support
