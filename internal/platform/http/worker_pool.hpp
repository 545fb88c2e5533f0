#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform::http {

// Threads that run blocking request handlers. A task starts at once on an idle worker or on a
// new one while fewer than `maxWorkers` exist; beyond that it waits its turn. Workers idle for
// `idleTimeout` end, so the pool shrinks back after a burst.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned maxWorkers,
                      std::chrono::milliseconds idleTimeout = std::chrono::seconds(30));
  // Runs what was queued and waits for every worker to end.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> task);

  // Workers alive now (for tests and the metrics of the pool itself).
  unsigned Workers() const;

 private:
  struct State;
  // Each worker owns a share of the state, so a worker finishing after the pool is gone
  // touches nothing freed.
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace platform::http
