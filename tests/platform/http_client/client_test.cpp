#include "internal/platform/http_client/client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "internal/platform/http_client/public_address.hpp"

namespace {

using platform::http_client::AddressBytes;
using platform::http_client::IsPublicAddress;

AddressBytes Parse(const std::string& text) {
  AddressBytes bytes{};
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(&bytes[12], &v4, 4);
    return bytes;
  }
  EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), bytes.data()), 1) << text;
  return bytes;
}

TEST(PublicAddressTest, OnlyPublicAddressesPass) {
  for (const char* address : {"127.0.0.1",
                              "127.9.9.9",
                              "10.1.2.3",
                              "172.16.0.1",
                              "172.31.255.255",
                              "192.168.1.1",
                              "169.254.169.254",
                              "100.64.0.1",
                              "0.0.0.0",
                              "224.0.0.1",
                              "239.255.255.250",
                              "255.255.255.255",
                              "::",
                              "::1",
                              "fc00::1",
                              "fd12:3456::1",
                              "fe80::1",
                              "ff02::1",
                              "::ffff:127.0.0.1",
                              "::ffff:10.0.0.1",
                              "64:ff9b::a00:1"}) {
    EXPECT_FALSE(IsPublicAddress(Parse(address))) << address;
  }
  for (const char* address : {"8.8.8.8", "1.1.1.1", "172.32.0.1", "93.184.216.34",
                              "2606:4700:4700::1111", "2a00:1450:4001::1"}) {
    EXPECT_TRUE(IsPublicAddress(Parse(address))) << address;
  }
}

// A listener on loopback that answers every connection with `answer`, for `connections`
// connections, and records what each request began with.
class OneShotServer {
 public:
  // The socket listens before the constructor returns, so a client may connect at once and waits
  // in the backlog until the thread accepts it.
  OneShotServer(std::string answer, int connections) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 8);
    socklen_t size = sizeof addr;
    // The port was left at zero in bind, so the kernel picked a free one; this reads it back for
    // URL() and for the SELF replacement.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    // Started last, because the thread reads fd_ and port_, which must be set by then.
    thread_ = std::thread([this, answer = std::move(answer), connections] {
      for (int i = 0; i < connections; ++i) {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        char buffer[4096];
        const ssize_t got = read(client, buffer, sizeof buffer);
        // Requests from successive connections are appended without a separator, so tests search
        // this text for fragments.
        if (got > 0) requests_ += std::string(buffer, static_cast<std::size_t>(got));
        std::string reply = answer;
        const std::string self = "http://127.0.0.1:" + std::to_string(port_);
        for (std::size_t at; (at = reply.find("SELF")) != std::string::npos;) {
          reply.replace(at, 4, self);
        }
        (void)!write(client, reply.data(), reply.size());
        close(client);
      }
    });
  }
  // On Linux the shutdown wakes a thread still blocked in accept, which then returns on the
  // negative result. The join has to come before the members go away, since the thread uses them
  // and destroying a joinable std::thread terminates the program.
  ~OneShotServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string URL(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  const std::string& Requests() const { return requests_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::string requests_;
  std::thread thread_;
};

platform::http_client::Request Get(std::string url) {
  platform::http_client::Request request;
  request.url = std::move(url);
  return request;
}

// The 1024 and the 3 reappear in the error texts the tests look for, so change them together.
platform::http_client::Limits Loopback() {
  return {
      .timeout = std::chrono::seconds(5), .maxBody = 1024, .maxRedirects = 3, .allowPrivate = true};
}

TEST(HttpClientTest, RefusesPrivateAddressesUnlessAllowed) {
  OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", 1);
  // Default limits must refuse before connecting: the server answers only one connection, and the
  // allowed request below needs it.
  auto refused = platform::http_client::Send(Get(server.URL("/a")), {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().Text().find("not public"), std::string::npos) << refused.error().Text();
  auto allowed = platform::http_client::Send(Get(server.URL("/a")), Loopback());
  ASSERT_TRUE(allowed) << allowed.error().Text();
  EXPECT_EQ(allowed->status, 200);
  EXPECT_EQ(allowed->body, "ok");
  // allowPrivate widens the addresses, not the schemes: a file URL is still refused.
  EXPECT_FALSE(platform::http_client::Send(Get("file:///etc/passwd"), Loopback()));
}

TEST(HttpClientTest, ALongerBodyThanTheLimitIsAnError) {
  const std::string body(2048, 'x');
  OneShotServer server(
      "HTTP/1.1 200 OK\r\nContent-Length: 2048\r\nConnection: close\r\n\r\n" + body, 1);
  auto response = platform::http_client::Send(Get(server.URL("/big")), Loopback());
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().Text().find("longer than 1024"), std::string::npos);
}

TEST(HttpClientTest, FollowsThreeRedirectsAndNoMore) {
  const std::string loop =
      "HTTP/1.1 302 Found\r\nLocation: SELF/next\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // Four connections: /start plus three followed redirects. The fourth answer is again a 302, and
  // following it would be redirect number four.
  OneShotServer server(loop, 4);
  auto response = platform::http_client::Send(Get(server.URL("/start")), Loopback());
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().Text().find("more than 3 redirects"), std::string::npos)
      << response.error().Text();
}

TEST(HttpClientTest, SignsEachHopForItsOwnTarget) {
  OneShotServer server("HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                       1);
  auto response = platform::http_client::Send(
      {.method = "POST", .url = server.URL("/inbox?x=1"), .fields = {}, .body = "{}"}, Loopback(),
      [](const platform::http_client::Request&, const platform::http_client::Target& target)
          -> platform::Result<platform::http_client::Fields> {
        // target.host includes the port here, which is why the check below expects a colon right
        // after the address.
        return platform::http_client::Fields{{"X-Target", target.host + " " + target.pathQuery}};
      });
  ASSERT_TRUE(response) << response.error().Text();
  EXPECT_EQ(response->status, 202);
  EXPECT_NE(server.Requests().find("POST /inbox?x=1 HTTP/1.1"), std::string::npos);
  EXPECT_NE(server.Requests().find("X-Target: 127.0.0.1:"), std::string::npos);
}

}  // namespace
