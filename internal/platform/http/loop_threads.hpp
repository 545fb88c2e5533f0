#pragma once

#include <chrono>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace platform::http {

// The threads that run the server's event loop. A request handler runs on the thread that read
// the request, so a request costs no hand-over between threads. Handlers may block (on the
// database, on a mail server); a watcher therefore adds a thread to the loop whenever fewer
// than `reserve` threads are free of handlers that have run longer than a millisecond, so the
// loop never stalls behind slow handlers. Added threads end after `idleTimeout` without work
// once they are no longer needed.
class LoopThreads {
 public:
  LoopThreads(boost::asio::io_context& io, unsigned reserve, unsigned maxThreads,
              std::chrono::milliseconds idleTimeout = std::chrono::seconds(10));
  // Waits for every thread to leave the loop; the loop must have been stopped.
  ~LoopThreads();

  LoopThreads(const LoopThreads&) = delete;
  LoopThreads& operator=(const LoopThreads&) = delete;

  // Marks the calling loop thread as busy in a handler for its lifetime.
  class Busy {
   public:
    explicit Busy(LoopThreads& threads);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    LoopThreads& threads_;
  };

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::http
