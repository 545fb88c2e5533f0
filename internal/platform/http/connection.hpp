#pragma once

// Internal to the server: included only by its own .cpp files, since it shows Asio's types.

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/http/answer.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/loop_threads.hpp"
#include "internal/platform/http/request_reader.hpp"

namespace platform::http {

// What the connections of one server share with it.
struct ConnectionShared {
  explicit ConnectionShared(const App& a) : app(a) {}

  const App& app;
  std::atomic<std::size_t> count{0};  // connections counted against the limit
  std::optional<LoopThreads> threads;
};

// One client connection. Its completions run on a strand of its own, and at most one read or
// write is in flight at a time, so the requests of a connection are answered in order; its
// handlers run right in the completion that read the request.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  enum class State {
    kReading,    // reading a request (or waiting for its first byte)
    kAnswering,  // a handler builds the answer
    kWriting,    // sending the answer
    kLingering,  // answered and closing: reading what the client still sends, for a while
    kClosed,
  };

  // A counted connection counts itself out of `shared.count` when it goes.
  Connection(ConnectionShared& shared, boost::asio::ip::tcp::socket socket, bool counted);
  ~Connection();

  // Serves the connection's requests.
  void Start();
  // Answers 503 at once (too many connections) and closes.
  void Refuse();

 private:
  void ReadMore();
  void OnRead(const boost::system::error_code& ec, std::size_t n);
  void Advance();
  void OnHead();
  void Dispatch(ReadRequest read);
  void Unreadable(Refusal refusal);

  template <class Build>
  void Run(Build build);
  void ReadChunk(std::string& chunk) const;
  void Send(Answer answer, std::string chunk);
  void AfterWrite();
  void SendNextChunk();
  void Linger();
  void DrainMore();
  void Drop();

  ConnectionShared& shared_;
  boost::asio::ip::tcp::socket socket_;
  bool counted_;
  State state_ = State::kReading;
  RequestReader reader_;
  Answer answer_;
  std::string head_;
  std::string chunk_;
  std::uint64_t fileOffset_ = 0;
  std::optional<boost::asio::steady_timer> timer_;
  std::vector<char> drain_;
  std::size_t drained_ = 0;
};

}  // namespace platform::http
