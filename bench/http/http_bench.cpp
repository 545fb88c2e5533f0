// Throughput of the HTTP server against nginx serving the same bytes from a file, both
// loaded by wrk with keep-alive and the same threads, connections and duration.
//
//   http_bench [--threads=N] [--connections=N] [--duration=SECONDS] [--size=BYTES]
//
// Prints requests per second of each and their ratio (ours / nginx); the goal is >= 0.8.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "internal/platform/http/app.hpp"
#include "internal/platform/http/server.hpp"

namespace {

namespace fs = std::filesystem;
namespace http = platform::http;

// The first three go to wrk as -t, -c and -d (seconds); size is the length in bytes of the body
// that both servers send.
struct Options {
  int threads = 4;
  int connections = 64;
  int duration = 10;
  std::size_t size = 1024;
};

// Tries each argument against the four prefixes. One that matches none is ignored, and when an
// option is repeated the last value wins.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Returns nothing when the prefix differs, so that a given 0 can be told from an absent
    // option. For "--threads=8" the key has 10 characters and the rest, "8", becomes 8.
    auto value = [&](std::string_view key) -> std::optional<long> {
      if (!a.starts_with(key)) return std::nullopt;
      return std::stol(a.substr(key.size()));
    };
    if (auto v = value("--threads=")) o.threads = static_cast<int>(*v);
    if (auto v = value("--connections=")) o.connections = static_cast<int>(*v);
    if (auto v = value("--duration=")) o.duration = static_cast<int>(*v);
    if (auto v = value("--size=")) o.size = static_cast<std::size_t>(*v);
  }
  return o;
}

// Binds to port 0, which makes the kernel choose an unused port, and reads the choice back with
// getsockname. The socket is closed before returning because nginx has to bind that port itself.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Starts a program with its standard output sent to a file and returns the child's pid, which the
// caller has to wait for. The first argument must be a full path, since execv does not search
// PATH.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  // Text still in the buffers would be copied into the child by fork and could be printed twice.
  std::fflush(stdout);
  std::cout.flush();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* out = std::freopen(output.c_str(), "w", stdout);
    (void)out;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null pointer after the last argument. The other pointers refer to strings in
    // args, which outlives the call.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. _Exit ends the child without running the exit handlers and
    // static destructors it inherited from the parent.
    std::_Exit(127);
  }
  return pid;
}

// Tries to connect up to 100 times with 50 ms between attempts, so it gives up after about 5
// seconds.
bool WaitListening(int port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A new socket for each attempt, as one whose connect failed cannot be portably reused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Requests per second that wrk reports; 0 when it reports none.
double Wrk(const Options& o, int port, const std::string& path, const fs::path& dir) {
  // Both runs write to this file; opening it with "w" in Spawn empties it first.
  fs::path out = dir / "wrk.out";
  pid_t pid = Spawn({"/usr/bin/wrk", "--latency", "-t" + std::to_string(o.threads),
                     "-c" + std::to_string(o.connections), "-d" + std::to_string(o.duration) + "s",
                     "http://127.0.0.1:" + std::to_string(port) + path},
                    out.string());
  // The file is complete only once wrk has exited, so the wait must come before reading.
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::ifstream in(out);
  std::string line;
  double rps = 0;
  while (std::getline(in, line)) {
    std::cout << "    " << line << "\n";
    // The label is 13 characters long, and stod skips the spaces after it: "Requests/sec:
    // 51234.56" gives 51234.56.
    if (line.starts_with("Requests/sec:")) rps = std::stod(line.substr(13));
  }
  return rps;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = Parse(argc, argv);
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/http-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  fs::path dir = tmpl;
  // mkdtemp gives access to the owner alone, but nginx started as root serves files from workers
  // that run as another user.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  std::string body(o.size, 'x');
  fs::create_directories(dir / "www");
  // The temporary stream is closed at the end of the statement, so the whole page is on disk
  // before nginx starts.
  std::ofstream(dir / "www" / "page.txt") << body;

  http::App app(http::Config{});
  // The handler holds a reference to body, which must therefore outlive the server.
  app.Endpoint(http::kGetHead, "/page.txt", [&body](http::Context& c) {
    c.Res().SetBody(body);
    return platform::Error();
  });
  http::ServerOptions serverOptions;
  if (const char* t = std::getenv("IO_THREADS"))
    serverOptions.ioThreads = static_cast<unsigned>(std::atoi(t));
  // No port is named here; the one in use is read later through Port().
  auto server = http::Server::Start(app, "127.0.0.1:", serverOptions);
  if (!server) {
    std::cerr << server.error().Text() << "\n";
    return 1;
  }

  int nginxPort = FreePort();
  // With "daemon off" nginx stays the process that Spawn started, so the SIGTERM below reaches its
  // master. The high keepalive_requests keeps nginx from closing connections during the run, which
  // would add reconnects to its result.
  std::ofstream(dir / "nginx.conf")
      << "worker_processes auto;\ndaemon off;\nerror_log " << (dir / "error.log").string()
      << ";\npid " << (dir / "nginx.pid").string()
      << ";\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n"
      << "  keepalive_requests 100000000;\n  default_type text/plain;\n"
      << "  server {\n    listen 127.0.0.1:" << nginxPort << ";\n    root "
      << (dir / "www").string() << ";\n  }\n}\n";
  pid_t nginx = Spawn({"/usr/sbin/nginx", "-p", dir.string(), "-c", (dir / "nginx.conf").string()});
  if (!WaitListening(nginxPort)) {
    std::cerr << "nginx did not start; see " << (dir / "error.log").string() << "\n";
    ::kill(nginx, SIGTERM);
    ::waitpid(nginx, nullptr, 0);
    return 1;
  }

  std::cout << "wrk -t" << o.threads << " -c" << o.connections << " -d" << o.duration << "s, body "
            << o.size << " bytes, keep-alive\n";
  std::cout << "ours:\n";
  // The two loads run one after the other, so that they do not compete for the processors.
  double ours = Wrk(o, (*server)->Port(), "/page.txt", dir);
  std::cout << "nginx:\n";
  double theirs = Wrk(o, nginxPort, "/page.txt", dir);

  ::kill(nginx, SIGTERM);
  ::waitpid(nginx, nullptr, 0);
  server->reset();
  fs::remove_all(dir);

  // The ratio is printed as 0 when wrk gave no figure for nginx, which avoids a division by zero.
  // For example, 80000 against 100000 gives 0.80.
  std::printf("ours %.0f req/s, nginx %.0f req/s, ratio %.2f (goal >= 0.80)\n", ours, theirs,
              theirs > 0 ? ours / theirs : 0.0);
  return 0;
}
