#pragma once

// Internal to the server: included only by its own .cpp files, since it shows Asio's types.

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/intrusive/list.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/fiber/fiber.hpp"
#include "internal/platform/http/answer.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/exchange.hpp"
#include "internal/platform/http/limits.hpp"
#include "internal/platform/http/loop_threads.hpp"
#include "internal/platform/http/request_reader.hpp"

namespace platform::http {

using Clock = std::chrono::steady_clock;

class LoopConnections;

// What the connections of one server share with it.
struct ConnectionShared {
  // Out of line, where LoopConnections is complete (clang instantiates the members'
  // destructors with an inline constructor).
  ConnectionShared(const App& a, TimeLimits t, ExchangeObserver o);
  ~ConnectionShared();

  const App& app;
  const TimeLimits limits;
  const ExchangeObserver observer;
  std::atomic<std::size_t> count{0};      // connections counted against the limit
  std::atomic<std::size_t> refusing{0};   // answered 503 and not yet closed
  std::atomic<bool> draining{false};      // shutting down: answer what was read, then close
  std::atomic<std::size_t> answering{0};  // handlers started and not yet ended
  std::size_t refusingMost = 0;           // past this many, a refusal closes without lingering
  std::optional<LoopThreads> threads;
  std::vector<std::unique_ptr<LoopConnections>> perLoop;  // one per event loop
};

namespace intrusive = boost::intrusive;
struct AllConnectionsTag;
struct IdleConnectionsTag;
using AllConnectionsHook = intrusive::list_base_hook<intrusive::tag<AllConnectionsTag>,
                                                     intrusive::link_mode<intrusive::safe_link>>;
using IdleConnectionsHook = intrusive::list_base_hook<intrusive::tag<IdleConnectionsTag>,
                                                      intrusive::link_mode<intrusive::safe_link>>;

// One client connection. Its completions run on a strand of its own, and at most one read or
// write is in flight at a time, so the requests of a connection are answered in order; its
// handlers run right in the completion that read the request.
//
// Whatever it waits for has a deadline (TimeLimits); its loop's sweep closes it past that.
class Connection : public std::enable_shared_from_this<Connection>,
                   public AllConnectionsHook,
                   public IdleConnectionsHook {
 public:
  enum class State {
    kReading,    // reading a request (or waiting for its first byte)
    kAnswering,  // a handler builds the answer
    kWriting,    // sending the answer
    kLingering,  // answered and closing: reading what the client still sends, for a while
    kClosed,
  };

  // A counted connection counts itself out of `shared.count` when it goes.
  Connection(ConnectionShared& shared, LoopConnections& loop, boost::asio::ip::tcp::socket socket,
             bool counted);
  ~Connection();

  // Serves the connection's requests.
  void Start();
  // Answers 503 at once (too many connections) and closes.
  void Refuse();

  // Since when it has waited for the first byte of a request; set by its loop's list.
  Clock::time_point idleSince;

  // The end of what it waits for now; 0 when it waits for nothing (a handler runs).
  std::int64_t Deadline() const { return deadline_.load(std::memory_order_relaxed); }
  // From any thread: closes the connection, on its strand, if its deadline has passed by then.
  void ExpireSoon();
  // From any thread: closes the connection, on its strand, if it still waits for the first
  // byte of a request by then.
  void EvictSoon();

 private:
  enum class Phase { kBetween, kHead, kBody };  // where reading is within a request

  void ReadMore();
  void SetReadDeadline();
  void WaitReadable();
  void OnReadable(boost::system::error_code ec);
  void OnRead(const boost::system::error_code& ec, std::size_t n);
  void Advance();
  void OnHead();
  void Dispatch(ReadRequest read);
  void Unreadable(Refusal refusal);

  // Runs `build` on a fiber, then sends its answer; `keep` holds what `request` and `build`
  // refer to until then.
  void Run(std::shared_ptr<const void> keep, const Request& request, std::function<Answer()> build);
  void Answered(std::exception_ptr failure);
  void Observe(const Request& request, std::chrono::system_clock::time_point received,
               std::chrono::steady_clock::time_point start);
  void ReadChunk(std::string& chunk) const;
  void Send(Answer answer, std::string chunk);
  boost::asio::const_buffer NextPiece();
  void Write(std::array<boost::asio::const_buffer, 2> buffers);
  void AfterWrite();
  void SendNextPiece();
  void Linger();
  void DrainMore();
  void Drop();

  void SetDeadline(Clock::time_point at);
  void ClearDeadline() { deadline_.store(0, std::memory_order_relaxed); }

  ConnectionShared& shared_;
  LoopConnections& loop_;
  boost::asio::ip::tcp::socket socket_;
  bool counted_;
  bool refusing_ = false;
  std::string peer_;
  std::shared_ptr<fiber::Waker> waker_;
  State state_ = State::kReading;
  Phase phase_ = Phase::kBetween;
  Clock::time_point phaseStart_;
  std::atomic<std::int64_t> deadline_{0};
  RequestReader reader_;
  struct Answering {                   // the request whose handler runs now
    std::shared_ptr<Connection> self;  // the connection outlives its handler
    std::shared_ptr<const void> keep;
    const Request* request = nullptr;
    std::function<Answer()> build;
    std::chrono::system_clock::time_point received;
    std::chrono::steady_clock::time_point start;
  };
  Answering answering_;
  Answer answer_;
  std::string head_;
  std::string chunk_;
  std::uint64_t bodyOffset_ = 0;  // of the body bytes, those already given to a write
  std::vector<char> drain_;
  std::size_t drained_ = 0;
};

// The connections of one event loop: all of them, so that a sweep can close those past their
// deadline, and the idle ones (waiting for the first byte of a request) longest-idle first.
class LoopConnections {
 public:
  // Handlers that wait for a descriptor without holding a thread (each holding a database
  // connection, say), at most kMostParked in all the loops together, shared out evenly, and at
  // least kLeastParked per loop; beyond that, a handler waits on its thread as any blocking
  // call, and the loop serves nobody else meanwhile. With few loops a fixed few per loop left
  // cpus idle while 64 connections missed the page cache.
  static constexpr unsigned kMostParked = 128;
  static constexpr unsigned kLeastParked = 8;
  explicit LoopConnections(std::size_t loops)
      : mostParked(
            std::max<unsigned>(kLeastParked, kMostParked / std::max<std::size_t>(loops, 1))) {}
  const unsigned mostParked;
  std::atomic<unsigned> parked{0};

  void Add(Connection& c);
  void Remove(Connection& c);
  // Asks every connection whose deadline is at or before `now` to close.
  void Sweep(Clock::time_point now);

  void MarkIdle(Connection& c);
  void MarkBusy(Connection& c);
  // Since when the longest-idle connection has been idle; nullopt when none is.
  std::optional<Clock::time_point> LongestIdleSince();
  // Takes the longest-idle connection off the idle list and asks it to close; false when
  // none is idle.
  bool EvictLongestIdle();
  // Asks every idle connection to close.
  void CloseIdle();

 private:
  std::mutex mutex_;
  intrusive::list<Connection, intrusive::base_hook<AllConnectionsHook>> all_;
  intrusive::list<Connection, intrusive::base_hook<IdleConnectionsHook>> idle_;
};

}  // namespace platform::http
