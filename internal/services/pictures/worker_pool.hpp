#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace blog::pictures {

// A few threads that take jobs in the order they came. Picture work runs here rather than on
// the server's loops: it computes for long stretches, needs more stack than a fiber has, and
// the number of threads bounds the memory that pictures being processed take.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  // Jobs not yet begun are dropped; those under way are waited for.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Post(std::function<void()> job);
  // Runs `job` on a worker and waits for it to end. On a fiber, the wait lets the fiber's loop
  // serve others.
  void Run(const std::function<void()>& job);

 private:
  void Work();

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace blog::pictures
