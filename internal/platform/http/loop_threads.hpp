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
// the database, on a mail server), so a watcher adds a thread to a loop whenever handlers hold
// all of its threads (thread_need.hpp says when a handler holds one); no loop stalls behind
// slow handlers. An added thread ends once its loop has had more threads than it needs for
// `retireAfter`: spare threads of one loop wake each other for every event, which costs.
// No thread is kept on one cpu: beside other busy processes (the database, a proxy, a load
// generator), a loop held to its cpu waits there behind them while other cpus idle.
class LoopThreads {
 public:
  LoopThreads(std::vector<boost::asio::io_context*> loops, unsigned maxAdded,
              std::chrono::milliseconds retireAfter = std::chrono::seconds(1));
  // Waits for every thread to leave its loop; the loops must have been stopped.
  ~LoopThreads();
  // The same wait, while the object is still whole: a handler finishing meanwhile may still
  // mark itself busy.
  void WaitEnded();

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

// How many cpus this process may run on (its affinity); 0 when that cannot be told.
unsigned UsableCpuCount();

}  // namespace platform::http
