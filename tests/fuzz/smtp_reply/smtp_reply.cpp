// What an SMTP server answers during one failure mail: the input is everything the server
// sends (greeting, replies, login challenges), written at once on a loopback connection, after
// which the server stops sending and reads until the client hangs up. The client runs the
// whole conversation with the blog's LOGIN authenticator.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "internal/platform/smtp/smtp.hpp"
#include "internal/services/mailer/mailer.hpp"

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectLimit = 5s;
constexpr int kWaitForClientMs = 6000;  // longer than the client tries to connect

// The server's side: a listening socket on 127.0.0.1 and one thread for the whole run, which
// answers each connection with the script it was given.
class Peer {
 public:
  Peer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::abort();
    }
    address_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  ~Peer() {
    thread_.request_stop();
    thread_.join();
    close(listener_);
  }

  const std::string& Address() const { return address_; }

  // The next connection gets these bytes. A connection still waiting from an earlier input
  // (whose client gave up connecting, as under heavy load) is closed first.
  void Expect(std::string_view script) {
    for (int stale; (stale = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      close(stale);
    }
    std::lock_guard lock(mutex_);
    script_ = script;
    pending_ = true;
    changed_.notify_all();
  }
  // Waits until that connection has ended.
  void Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
  }

 private:
  void Run(std::stop_token stop) {
    for (;;) {
      std::string script;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return pending_; })) return;
        script = script_;
      }
      Answer(script);
      std::lock_guard lock(mutex_);
      pending_ = false;
      changed_.notify_all();
    }
  }

  // Sends the whole script, stops sending and reads until the client hangs up. A client that
  // gave up connecting leaves nothing to answer.
  void Answer(std::string_view script) {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, kWaitForClientMs) != 1) return;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    while (!script.empty()) {
      const ssize_t n = send(fd, script.data(), script.size(), MSG_NOSIGNAL);
      if (n <= 0) break;  // the client hung up early
      script.remove_prefix(static_cast<std::size_t>(n));
    }
    shutdown(fd, SHUT_WR);
    char sink[4096];
    while (read(fd, sink, sizeof sink) > 0) {
    }
    close(fd);
  }

  int listener_ = -1;
  std::string address_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::string script_;
  bool pending_ = false;
  std::jthread thread_;  // last: started once the rest is ready
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Peer peer;
  peer.Expect(std::string_view(reinterpret_cast<const char*>(data), size));
  auto auth = blog::mailer::GetMailerAuth("blog@example.test", "s3cret");
  (void)platform::smtp::SendMail(peer.Address(), auth, "blog@example.test", "admin@example.test",
                                 "Subject: failure\r\n\r\n.a line with a dot\nbare line feed\n",
                                 platform::smtp::Limits{kConnectLimit, 2s});
  peer.Finish();
  return 0;
}
