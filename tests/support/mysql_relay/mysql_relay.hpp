#pragma once

// A loopback relay between database clients and the test MariaDB that lets one text statement
// meet a fault on its way, for tests that need a connection to fail at one exact point of its
// conversation: a COMMIT whose answer is lost after the server has committed, or a statement
// held until the test has done something first.
//
//   auto relay = test_support::MysqlRelay::Start(serverPort);
//   ... connect the code under test to 127.0.0.1:relay->Port() ...
//   relay->Arm("COMMIT", test_support::MysqlRelay::Fault::kLoseAnswer);
//   ... run the transaction ...
//   EXPECT_TRUE(relay->WaitStruck());
//
// The relay reads the client's packets (MySQL protocol without TLS or compression) and passes
// both directions on unchanged otherwise.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class MysqlRelay {
 public:
  enum class Fault {
    // The statement waits at the relay until Release(), then goes on.
    kHold,
    // The statement reaches the server; when the server's answer comes, the relay closes the
    // connection on both sides instead of passing the answer on.
    kLoseAnswer,
    // The relay closes the connection on both sides instead of passing the statement on.
    kCutBefore,
  };

  // Listens on a free loopback port and relays each connection to 127.0.0.1:serverPort;
  // nullptr with the reason in *why when it cannot listen.
  static std::unique_ptr<MysqlRelay> Start(int serverPort, std::string* why = nullptr);

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // Reached only through Start(); owns the listening socket.
  MysqlRelay(Key, int listener, int port, int serverPort);
  ~MysqlRelay();
  MysqlRelay(const MysqlRelay&) = delete;
  MysqlRelay& operator=(const MysqlRelay&) = delete;

  int Port() const { return port_; }

  // The next statement that any client sends as the text `sql` meets the fault, once. With
  // kLoseAnswer, the server's side of the connection stays open for `serverLinger` after the
  // client's has closed, as when the server is still finishing a statement of a connection
  // it has closed.
  void Arm(std::string sql, Fault fault,
           std::chrono::milliseconds serverLinger = std::chrono::milliseconds(0));

  // Waits until the armed fault has struck: the statement is held (kHold), or the connection
  // is closed (the others). False at the timeout.
  bool WaitStruck(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Lets a held statement go on to the server.
  void Release();

 private:
  struct Armed {
    std::string sql;
    Fault fault;
    std::chrono::milliseconds serverLinger;
  };

  void Accept();
  void Relay(int client, int server);
  // What the client's packet meets; nullopt when nothing is armed for it.
  std::optional<Armed> Strike(const std::string& packet);
  void Struck();
  // Waits for Release() or the end of the relay (at most kLongestHold).
  void AwaitRelease();

  const int listener_;
  const int port_;
  const int serverPort_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::optional<Armed> armed_;
  bool struck_ = false;
  bool released_ = false;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace test_support
