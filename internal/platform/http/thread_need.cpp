/*
 * Turns thread counts and hold times into decisions for one loop: Look records the need and any
 * surplus, and MayRetire answers from what the last Look left.
 */
#include "internal/platform/http/thread_need.hpp"

namespace platform::http {

bool HeldByHandler(std::chrono::steady_clock::duration inHandler, bool waiting,
                   const HoldLimits& limits) {
  return inHandler > (waiting ? limits.waitingOver : limits.runningOver);
}

unsigned ThreadNeed::Look(unsigned threads, unsigned held, Clock::time_point now) {
  needed_ = held + 1;
  if (threads <= needed_) {
    surplus_ = false;
  } else if (!surplus_) {
    surplus_ = true;
    // Set only when a surplus begins, so later looks don't restart the wait.
    surplusSince_ = now;
  }
  return needed_ > threads ? needed_ - threads : 0;
}

bool ThreadNeed::MayRetire(unsigned threads, Clock::time_point now) const {
  return surplus_ && threads > needed_ && now - surplusSince_ >= retireAfter_;
}

}  // namespace platform::http
