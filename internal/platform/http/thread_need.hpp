#pragma once

#include <chrono>

namespace platform::http {

// How long a handler may hold a loop thread before the loop gets another thread: a handler
// waiting in a call (the database, a mail server, a lock) for over `waitingOver`, or running
// for over `runningOver` (a thread that merely waits for a core, on a busy machine, counts as
// running: another thread would only wait beside it).
//
// A statement of a loaded database takes a millisecond or two, so a shorter limit would add
// a thread for every request that misses the cache: with a busy page of misses, as many
// threads as connections, which then take turns on the cpus and hand each other the loop's
// events, and serve fewer requests than the loops alone. Ten milliseconds still keeps a loop
// from stalling for long behind a slow call.
struct HoldLimits {
  std::chrono::steady_clock::duration waitingOver = std::chrono::milliseconds(10);
  std::chrono::steady_clock::duration runningOver = std::chrono::milliseconds(20);
};

bool HeldByHandler(std::chrono::steady_clock::duration inHandler, bool waiting,
                   const HoldLimits& limits);

// The watcher's rule for the threads of one loop, apart from clocks and threads: a loop needs
// one thread more than handlers hold; an added thread ends once the loop has had more threads
// than it needs for a whole `retireAfter`.
class ThreadNeed {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ThreadNeed(Clock::duration retireAfter) : retireAfter_(retireAfter) {}

  // One look at the loop: `threads` run it, `held` of them are held by handlers. Returns how
  // many threads to add.
  unsigned Look(unsigned threads, unsigned held, Clock::time_point now);
  // Whether one of `threads` (an added one) may end now; the caller then ends it.
  bool MayRetire(unsigned threads, Clock::time_point now) const;

 private:
  Clock::duration retireAfter_;
  unsigned needed_ = 1;
  bool surplus_ = false;
  Clock::time_point surplusSince_;
};

}  // namespace platform::http
