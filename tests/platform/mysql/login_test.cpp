#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "internal/platform/mysql/pool.hpp"

namespace platform::mysql {
namespace {

using namespace std::string_literals;

constexpr std::string_view kPassword = "s3cret-pw";
constexpr unsigned kTlsFlag = 0x800;

// A scripted server on 127.0.0.1: it greets like MariaDB offering the native login and TLS,
// takes the client's answer, asks it to switch to another login method, and records what the
// client sends after that until it hangs up.
class SwitchingServer {
 public:
  explicit SwitchingServer(std::string switch_request)
      : switch_request_(std::move(switch_request)), fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Converse(); });
  }
  SwitchingServer(const SwitchingServer&) = delete;
  SwitchingServer& operator=(const SwitchingServer&) = delete;
  ~SwitchingServer() {
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }

  std::string Port() const { return std::to_string(port_); }

  // The client's answer to the greeting and what it sent after the switch request; valid
  // once the client has gone.
  const std::string& Answer() {
    if (thread_.joinable()) thread_.join();
    return answer_;
  }
  const std::string& AfterSwitch() {
    if (thread_.joinable()) thread_.join();
    return after_switch_;
  }

 private:
  static std::string Packet(std::uint8_t seq, const std::string& payload) {
    const auto n = payload.size();
    return std::string{char(n & 0xff), char((n >> 8) & 0xff), char(n >> 16), char(seq)} + payload;
  }

  static std::string Greeting() {
    const std::uint32_t caps =
        kTlsFlag | 0x1 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x80000 | 0x200000;
    const std::string scramble = "abcdefghijklmnopqrst";
    std::string p =
        "\x0a"s + "5.5.5-10.11.0-MariaDB" + '\0' + "\x07\0\0\0"s + scramble.substr(0, 8);
    p += '\0';
    p += std::string{char(caps & 0xff),         char((caps >> 8) & 0xff), '\x2d',  '\x02', '\0',
                     char((caps >> 16) & 0xff), char(caps >> 24),         char(21)};
    p += std::string(10, '\0') + scramble.substr(8) + '\0' + "mysql_native_password" + '\0';
    return Packet(0, p);
  }

  // Reads what arrives within `wait`; stops at the first chunk when `one` is set.
  static std::string Read(int fd, bool one) {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buf[4096];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      if (one) break;
    }
    return got;
  }

  void Converse() {
    pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
    if (poll(&p, 1, 10000) <= 0) return;
    const int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return;
    const std::string greeting = Greeting();
    const std::string request = Packet(2, switch_request_);
    if (send(client, greeting.data(), greeting.size(), MSG_NOSIGNAL) > 0 &&
        !(answer_ = Read(client, true)).empty() &&
        send(client, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
      after_switch_ = Read(client, true);
      const std::string refused = Packet(4, "\xff\x15\x04#28000denied");
      send(client, refused.data(), refused.size(), MSG_NOSIGNAL);
    }
    close(client);
  }

  std::string switch_request_;
  int fd_;
  int port_ = 0;
  std::string answer_;
  std::string after_switch_;
  std::thread thread_;
};

// Without transport security the password must never go out in clear or under the pre-4.1
// scheme, whatever a server (or something posing as one) asks for.
TEST(PoolLogin, PlainTcpAndNeverAClearTextOrPreFourOnePassword) {
  struct Case {
    std::string name;
    std::string switch_request;
    bool answered;
  };
  const std::vector<Case> cases = {
      {"clear text", "\xfe"s + "mysql_clear_password" + '\0', false},
      {"pre-4.1", "\xfe"s, false},
      // The harness itself: a switch to a method the client may use is answered.
      {"native", "\xfe"s + "mysql_native_password" + '\0' + "ABCDEFGHIJKLMNOPQRST" + '\0', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchingServer server(c.switch_request);
    auto pool = Pool::Open({.user = "u",
                            .password = std::string(kPassword),
                            .host = "127.0.0.1",
                            .port = server.Port(),
                            .database = ""});
    ASSERT_TRUE(pool) << pool.error().Text();
    testing::internal::CaptureStderr();
    const Error err = (*pool)->Ping(Context{});
    (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err);
    // The login goes over plain TCP even though the server offers TLS: the answer's capability
    // flags (after the 4-byte packet header) leave the TLS bit clear.
    const std::string& answer = server.Answer();
    ASSERT_GE(answer.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(answer[5]) & (kTlsFlag >> 8), 0);
    const std::string& sent = server.AfterSwitch();
    EXPECT_EQ(sent.find(kPassword), std::string::npos);
    EXPECT_EQ(!sent.empty(), c.answered) << sent.size() << " bytes after the switch request";
  }
}

}  // namespace
}  // namespace platform::mysql
