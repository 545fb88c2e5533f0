#pragma once

#include <chrono>
#include <memory>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace platform::http {

// The threads that run the server's event loops, one loop per core, each with a thread of its
// own and its own connections, so loops share no locks. A request handler runs on the thread
// that read the request: a request costs no hand-over between threads. Handlers may block (on
// the database, on a mail server), so a watcher adds a thread to a loop whenever all of its
// threads are in handlers that have run longer than a millisecond; no loop stalls behind slow
// handlers. Added threads end after `idleTimeout` without work once they are not needed.
class LoopThreads {
 public:
  LoopThreads(std::vector<boost::asio::io_context*> loops, unsigned maxAdded,
              std::chrono::milliseconds idleTimeout = std::chrono::seconds(10));
  // Waits for every thread to leave its loop; the loops must have been stopped.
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
