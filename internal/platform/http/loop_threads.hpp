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
// Given a cpu per loop, the first thread of each loop stays on its cpu: two loops never take
// turns on one cpu while another is idle, and a loop keeps its caches. Added threads run on
// any cpu of the process, since the thread they stand in for may still be running.
class LoopThreads {
 public:
  LoopThreads(std::vector<boost::asio::io_context*> loops, unsigned maxAdded,
              std::vector<int> cpus = {},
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

// The cpus this process may run on (its affinity); empty when that cannot be told.
std::vector<int> UsableCpus();

}  // namespace platform::http
