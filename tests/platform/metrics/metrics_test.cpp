/*
 * Checks the metrics sampler against loopback sockets that the test process opens itself. One test
 * parses the JSON built from a sample and checks its shape and how its figures relate; the other
 * samples before and after opening connections and compares the counts. The socket wrappers close
 * their descriptors on scope exit, so they must outlive the sample meant to count them.
 */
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
  // Two owners of one descriptor would both close it.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A TCP socket listening on a port of 127.0.0.1 the kernel picks.
class Listener {
 public:
  explicit Listener(int backlog) {
    addr_.sin_family = AF_INET;
    addr_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr_;
    // The port in the zeroed address is 0, so bind lets the kernel choose; getsockname then writes
    // the chosen port into addr_, where Connect reads it.
    bound_ = ::bind(socket_.fd(), Address(), size) == 0 && ::listen(socket_.fd(), backlog) == 0 &&
             ::getsockname(socket_.fd(), Address(), &size) == 0;
  }
  bool Bound() const { return bound_; }
  bool Connect(const Socket& client) {
    return ::connect(client.fd(), Address(), sizeof addr_) == 0;
  }

 private:
  sockaddr* Address() { return reinterpret_cast<sockaddr*>(&addr_); }

  Socket socket_;
  sockaddr_in addr_{};
  bool bound_ = false;
};

TEST(Metrics, JsonCarriesTheFiguresOfProcessAndHost) {
  // Sockets of this process that exist when the sampler starts: a listener and a connection.
  Listener listener(1);
  ASSERT_TRUE(listener.Bound());
  Socket client;
  ASSERT_TRUE(listener.Connect(client));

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
  Listener listener(8);
  ASSERT_TRUE(listener.Bound());
  const auto before = Sampler().Latest().processConns;

  Socket first, second, third;
  // The listener never accepts: the kernel completes the handshakes within the backlog of 8, so
  // the server ends get no descriptor in this process and each connection adds one, not two.
  for (const Socket* s : {&first, &second, &third}) ASSERT_TRUE(listener.Connect(*s));
  Socket unconnected, datagram(SOCK_DGRAM);
  // The three connections count; a TCP socket never connected and a UDP socket do not.
  EXPECT_EQ(Sampler().Latest().processConns, before + 3);
}

}  // namespace
}  // namespace platform::metrics
