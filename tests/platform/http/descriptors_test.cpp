#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/platform/http/server_fixture.hpp"

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using Client = std::unique_ptr<test_support::HttpClient>;

std::unique_ptr<App> HomeApp() {
  auto app = std::make_unique<App>(Config{});
  app->Endpoint(kGetHead, "/", [](Context& c) {
    c.Res().SetBody("home");
    return Error();
  });
  return app;
}

Client Connect(int port) {
  auto c = test_support::HttpClient::Connect(port, nullptr, 5s);
  EXPECT_TRUE(c);
  return c;
}

// At the limit, each newcomer closes the connection that has waited longest for a request,
// be it kept alive after one or silent from the start; a page request is then still served.
TEST(Descriptors, AtTheLimitTheLongestIdleConnectionsCloseFirst) {
  ServerOptions options;
  options.maxConnections = 4;
  options.ioThreads = 1;  // one loop, so that connections go idle in the order they came
  testing::Served s(HomeApp(), options);
  auto keptFirst = Connect(s.Port());
  ASSERT_TRUE(keptFirst->Request("GET", "/"));
  Client silent1 = Connect(s.Port()), silent2 = Connect(s.Port());
  auto keptLast = Connect(s.Port());
  ASSERT_TRUE(keptLast->Request("GET", "/"));

  Client newcomer1 = Connect(s.Port()), newcomer2 = Connect(s.Port());
  auto page = Connect(s.Port());
  auto r = page->Request("GET", "/");
  ASSERT_TRUE(r) << page->LastError();
  EXPECT_EQ(r->body, "home");

  for (auto* closed : {&keptFirst, &silent1, &silent2}) EXPECT_EQ((*closed)->ReadToClose(), "");
  auto again = keptLast->Request("GET", "/");
  ASSERT_TRUE(again) << keptLast->LastError();
  EXPECT_EQ(again->body, "home");
}

// A server in a child process that may open only 256 descriptors: the connection limit
// follows, so a flood of silent connections beyond it neither silences the server nor makes
// it fail to accept. This program is built without the sanitizer's dynamic type check, which
// cannot work at the limit (see CMakeLists.txt).
class LowDescriptorLimit {
 public:
  LowDescriptorLimit() {
    int portPipe[2], holdPipe[2];
    if (pipe(portPipe) != 0 || pipe(holdPipe) != 0) return;
    auto app = HomeApp();
    pid_ = fork();
    if (pid_ == 0) {
      close(portPipe[0]);
      close(holdPipe[1]);
      RunChild(*app, portPipe[1], holdPipe[0]);
    }
    close(portPipe[1]);
    close(holdPipe[0]);
    hold_ = holdPipe[1];
    pollfd wait{portPipe[0], POLLIN, 0};
    if (poll(&wait, 1, 10'000) == 1 && read(portPipe[0], &port_, sizeof port_) != sizeof port_) {
      port_ = 0;
    }
    close(portPipe[0]);
  }
  ~LowDescriptorLimit() {
    if (pid_ <= 0) return;
    close(hold_);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  int Port() const { return port_; }

 private:
  [[noreturn]] static void RunChild(const App& app, int portOut, int holdIn) {
    rlimit limit{256, 256};
    setrlimit(RLIMIT_NOFILE, &limit);
    ServerOptions options;
    options.ioThreads = 2;
    auto server = Server::Start(app, "127.0.0.1:", options);
    int port = server ? (*server)->Port() : 0;
    if (write(portOut, &port, sizeof port) != sizeof port) _exit(1);
    char byte;
    while (read(holdIn, &byte, 1) > 0) {
    }
    _exit(0);
  }

  pid_t pid_ = -1;
  int hold_ = -1;
  int port_ = 0;
};

TEST(Descriptors, APageIsAnsweredDuringAFloodOfSilentConnectionsBeyondTheDescriptorLimit) {
  LowDescriptorLimit server;
  ASSERT_NE(server.Port(), 0);
  std::vector<Client> silent;
  for (int i = 0; i < 400; ++i) silent.push_back(Connect(server.Port()));
  auto page = Connect(server.Port());
  auto r = page->Request("GET", "/");
  ASSERT_TRUE(r) << page->LastError();
  EXPECT_EQ(r->body, "home");
}

}  // namespace
}  // namespace platform::http
