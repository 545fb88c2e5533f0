#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "internal/platform/metrics/json.hpp"
#include "internal/platform/metrics/sampler.hpp"

namespace platform::metrics {
namespace {

class Socket {
 public:
  explicit Socket(int type = SOCK_STREAM) : fd_(::socket(AF_INET, type, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(Metrics, JsonCarriesTheFiguresOfProcessAndHost) {
  // Sockets of this process that exist when the sampler starts: a listener and a connection.
  Socket listener, client;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  auto* any = reinterpret_cast<sockaddr*>(&addr);
  ASSERT_EQ(::bind(listener.fd(), any, size), 0);
  ASSERT_EQ(::listen(listener.fd(), 1), 0);
  ASSERT_EQ(::getsockname(listener.fd(), any, &size), 0);
  ASSERT_EQ(::connect(client.fd(), any, size), 0);

  Sampler sampler;
  auto json = nlohmann::json::parse(SampleJson(sampler.Latest()));
  ASSERT_TRUE(json.is_object()) << json.dump();
  EXPECT_EQ(json.size(), 2u);
  for (const char* key : {"cpu", "ram", "conns"}) EXPECT_TRUE(json["pid"][key].is_number()) << key;
  EXPECT_EQ(json["pid"].size(), 3u);
  for (const char* key : {"cpu", "ram", "total_ram", "load_avg", "conns"}) {
    EXPECT_TRUE(json["os"][key].is_number()) << key;
  }
  EXPECT_EQ(json["os"].size(), 5u);
  EXPECT_GT(json["pid"]["ram"].get<double>(), 0);
  EXPECT_GT(json["os"]["total_ram"].get<double>(), json["os"]["ram"].get<double>());
  EXPECT_GE(json["pid"]["conns"].get<int>(), 2);  // the listener and the client end
  EXPECT_GE(json["os"]["conns"].get<int>(), json["pid"]["conns"].get<int>());
}

TEST(Metrics, ProcessConnectionsCountOnlyTcpSocketsTheKernelLists) {
  Socket listener;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  auto* any = reinterpret_cast<sockaddr*>(&addr);
  ASSERT_EQ(::bind(listener.fd(), any, size), 0);
  ASSERT_EQ(::listen(listener.fd(), 8), 0);
  ASSERT_EQ(::getsockname(listener.fd(), any, &size), 0);
  const auto before = Sampler().Latest().processConns;

  Socket first, second, third;
  for (const Socket* s : {&first, &second, &third}) ASSERT_EQ(::connect(s->fd(), any, size), 0);
  Socket unconnected, datagram(SOCK_DGRAM);
  // The three connections count; a TCP socket never connected and a UDP socket do not.
  EXPECT_EQ(Sampler().Latest().processConns, before + 3);
}

}  // namespace
}  // namespace platform::metrics
