#pragma once

#include <chrono>
#include <string>

namespace platform::shutdown {

// Catches SIGTERM and SIGINT from its creation on (before it, both end the process at once);
// Wait() blocks until one of them comes. One per process.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // The number of the signal that asked the process to stop.
  int Wait();
};

// "SIGTERM", "SIGINT", or the number.
std::string SignalName(int signal);

// Should the process still run `limit` from now, prints `line` to the log and ends it with
// status 1: a shutdown that hangs (a handler stuck on the database) still ends.
void ExitIfStillRunningAfter(std::chrono::milliseconds limit, std::string line);

}  // namespace platform::shutdown
