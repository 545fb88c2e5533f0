#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/http/exchange.hpp"
#include "internal/platform/http/limits.hpp"

namespace platform::http {

class App;

struct ServerOptions {
  // Connections served at a time, at most; fewer when the descriptors the process may open
  // (less a reserve) are fewer. At the limit, the connection that has waited longest for a
  // request closes to make room; when every connection is busy, a new one is answered 503.
  std::size_t maxConnections = 262'144;
  // Event loops, each with a thread doing socket work; 0 means one per cpu the process may
  // run on, each loop's thread kept on its own cpu.
  unsigned ioThreads = 0;
  // Threads added beside the socket threads while handlers hold them (loop_threads.hpp); past
  // this many, a slow handler holds up the other connections of its loop.
  unsigned maxAddedThreads = 4096;
  // Tests shorten these; a deployed server keeps the defaults.
  TimeLimits timeLimits;
  // Told of every answered request when set.
  ExchangeObserver observer;
};

// A running HTTP/1.1 server for an application that outlives it. Stops and joins its threads
// when destroyed.
class Server {
 public:
  // Binds "host:port" (empty host: all IPv4 interfaces; empty port: any free port) and starts
  // serving in the background.
  static Result<std::unique_ptr<Server>> Start(const App& app, std::string_view address,
                                               ServerOptions options = {});
  ~Server();

  // The bound port (useful when the system picked it).
  int Port() const;
  void Stop();
  // Stops gracefully: accepts no more connections, closes those waiting for a request, answers
  // the requests already read (with "Connection: close"), and waits for their connections to
  // close; at `deadline` at the latest it stops.
  void Shutdown(std::chrono::steady_clock::time_point deadline);

  struct Impl;
  explicit Server(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
