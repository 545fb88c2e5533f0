/*
 * One acceptor thread takes client connections, opens a server connection for each and starts a
 * thread that forwards bytes between the two. Client bytes are cut into packets so that the armed
 * statement can be recognised; server bytes go through unparsed. The test's thread and the relay's
 * threads share the armed fault and the struck, released and stopping flags under one mutex, and
 * one condition variable announces changes of those flags. A test arms the fault before the
 * statement is sent, waits for the strike and, for a hold, then releases it.
 */
#include "tests/support/mysql_relay/mysql_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace test_support {

namespace {

// Also bounds how long an idle thread takes to notice that the relay is stopping.
constexpr int kPollMs = 50;
// Rounds of kPollMs: a relayed connection lives at most about 14 hours.
constexpr int kMaxRounds = 1'000'000;
// The command byte of a text query, first in the payload. Prepared statements use other commands,
// so they do not match.
constexpr char kComQuery = 0x03;
// A held statement goes on by itself after this, should the test never release it.
constexpr std::chrono::seconds kLongestHold{60};

// Gives a socket the caller must close, or -1. Listening on port 0 lets the system choose a free
// port.
int Loopback(int port, bool listen) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto* a = reinterpret_cast<const sockaddr*>(&addr);
  const bool ok = listen ? ::bind(fd, a, sizeof addr) == 0 && ::listen(fd, 64) == 0
                         : ::connect(fd, a, sizeof addr) == 0;
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer an
    // error here instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Appends what the socket has; false at its end or on an error.
bool Receive(int fd, std::string& into) {
  char chunk[16 * 1024];
  ssize_t n = -1;
  for (int tries = 0; tries < 3; ++tries) {
    n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n >= 0 || errno != EINTR) break;
  }
  if (n <= 0) return false;
  into.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// The length of the first whole packet of `bytes` (a 3-byte little-endian payload length and a
// sequence number, then the payload); 0 while it is incomplete.
std::size_t WholePacket(std::string_view bytes) {
  if (bytes.size() < 4) return 0;
  // The casts keep bytes above 127 from turning negative. For the text COMMIT the length is 7 (the
  // command byte and six letters), so the whole packet has 11 bytes.
  const std::size_t payload = static_cast<unsigned char>(bytes[0]) |
                              static_cast<unsigned char>(bytes[1]) << 8 |
                              static_cast<unsigned char>(bytes[2]) << 16;
  return bytes.size() < 4 + payload ? 0 : 4 + payload;
}

}  // namespace

std::unique_ptr<MysqlRelay> MysqlRelay::Start(int serverPort, std::string* why) {
  const int listener = Loopback(0, true);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (listener < 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (why) *why = std::string("cannot listen: ") + std::strerror(errno);
    if (listener >= 0) ::close(listener);
    return nullptr;
  }
  return std::make_unique<MysqlRelay>(Key{}, listener, ntohs(addr.sin_port), serverPort);
}

MysqlRelay::MysqlRelay(Key, int listener, int port, int serverPort)
    : listener_(listener), port_(port), serverPort_(serverPort) {
  acceptor_ = std::thread([this] { Accept(); });
}

MysqlRelay::~MysqlRelay() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock so that a thread about to wait cannot miss it. The notification ends a
    // hold at once; polling threads see the flag on their next round.
    stopping_ = true;
  }
  changed_.notify_all();
  acceptor_.join();
  // The acceptor has ended: no thread is added any more.
  for (std::thread& t : threads_) t.join();
  ::close(listener_);
}

void MysqlRelay::Arm(std::string sql, Fault fault, std::chrono::milliseconds serverLinger) {
  std::lock_guard lock(mu_);
  // Replaces a fault not yet met. Clearing both flags makes WaitStruck() and a hold answer to this
  // arming alone, so a Release() made before Arm() does not count.
  armed_ = Armed{std::move(sql), fault, serverLinger};
  struck_ = false;
  released_ = false;
}

bool MysqlRelay::WaitStruck(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  // The flag is checked first, so a strike that came before this call is seen too.
  return changed_.wait_for(lock, timeout, [&] { return struck_; });
}

void MysqlRelay::Release() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  changed_.notify_all();
}

void MysqlRelay::Accept() {
  for (int round = 0; round < kMaxRounds; ++round) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
    }
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = Loopback(serverPort_, false);
    if (server < 0) {
      ::close(client);
      continue;
    }
    std::lock_guard lock(mu_);
    threads_.emplace_back([this, client, server] { Relay(client, server); });
  }
}

std::optional<MysqlRelay::Armed> MysqlRelay::Strike(const std::string& packet) {
  std::lock_guard lock(mu_);
  // The text starts at byte 5, after the 4-byte header and the command byte. It must match
  // exactly, letter case and trailing characters included.
  if (!armed_ || packet.size() < 5 || packet[4] != kComQuery ||
      std::string_view(packet).substr(5) != armed_->sql)
    return std::nullopt;
  // Taken and disarmed under one lock, so two connections sending the same text cannot both meet
  // the fault.
  return std::exchange(armed_, std::nullopt);
}

void MysqlRelay::Struck() {
  {
    std::lock_guard lock(mu_);
    struck_ = true;
  }
  changed_.notify_all();
}

void MysqlRelay::AwaitRelease() {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, kLongestHold, [&] { return released_ || stopping_; });
}

void MysqlRelay::Relay(int client, int server) {
  std::string fromClient;
  std::optional<std::chrono::milliseconds> loseAnswer;  // then how long the server's side lingers
  bool struck = false;
  bool open = true;
  for (int round = 0; open && round < kMaxRounds; ++round) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) break;
    }
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, kPollMs) <= 0) continue;
    // A hangup or an error also sets revents; Receive() then fails and ends the relay of this
    // connection.
    if (p[1].revents != 0) {
      std::string answer;
      if (!Receive(server, answer)) break;
      // The next bytes from the server count as the answer and are dropped. The client sees its
      // end at once, while the server's socket stays open for the linger.
      if (loseAnswer) {
        ::shutdown(client, SHUT_RDWR);
        std::this_thread::sleep_for(*loseAnswer);
        struck = true;
        break;
      }
      if (!SendAll(client, answer)) break;
    }
    if (p[0].revents == 0) continue;
    if (!Receive(client, fromClient)) break;
    // One read may bring several packets or part of one. Whole packets are handled in turn, and an
    // unfinished tail stays for the next read.
    for (std::size_t n; open && (n = WholePacket(fromClient)) != 0; fromClient.erase(0, n)) {
      const std::string packet = fromClient.substr(0, n);
      const std::optional<Armed> armed = Strike(packet);
      const std::optional<Fault> fault = armed ? std::optional(armed->fault) : std::nullopt;
      if (fault == Fault::kCutBefore) {
        struck = true;
        open = false;
        break;
      }
      // The strike is announced before the wait, since the test releases only after seeing it.
      // This thread forwards nothing meanwhile, in either direction.
      if (fault == Fault::kHold) {
        Struck();
        AwaitRelease();
      }
      if (fault == Fault::kLoseAnswer) loseAnswer = armed->serverLinger;
      open = SendAll(server, packet);
    }
  }
  ::close(client);
  ::close(server);
  // Told only after both sockets are closed, so WaitStruck() returning true means the client's
  // connection is already gone.
  if (struck) Struck();
}

}  // namespace test_support
