/*
 * Runs submitted tasks on detached threads that take them from one queue in order. The mutex in
 * State guards the queue and the counters and is released while a task runs. Submit wakes an idle
 * worker or starts a new one, and the destructor waits for the worker count to reach zero.
 */
#include "internal/platform/http/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::http {

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable ended;
  std::deque<std::function<void()>> tasks;
  unsigned workers = 0;
  unsigned idle = 0;
  bool stopping = false;
  unsigned maxWorkers;
  std::chrono::milliseconds idleTimeout;
};

WorkerPool::WorkerPool(unsigned maxWorkers, std::chrono::milliseconds idleTimeout)
    : state_(std::make_shared<State>()) {
  // With a limit of zero, Submit would queue tasks that no worker ever takes.
  state_->maxWorkers = maxWorkers == 0 ? 1 : maxWorkers;
  state_->idleTimeout = idleTimeout;
}

WorkerPool::~WorkerPool() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->work.notify_all();
  state_->ended.wait(lock, [&] { return state_->workers == 0; });
}

unsigned WorkerPool::Workers() const {
  std::lock_guard lock(state_->mutex);
  return state_->workers;
}

void WorkerPool::Submit(std::function<void()> task) {
  std::unique_lock lock(state_->mutex);
  state_->tasks.push_back(std::move(task));
  // The queue already includes the new task: with 2 idle workers a second queued task wakes one, a
  // third needs a new thread.
  if (state_->idle >= state_->tasks.size()) {
    state_->work.notify_one();
    return;
  }
  if (state_->workers >= state_->maxWorkers) return;
  // Counted before the thread starts, so the limit holds and the destructor waits for it.
  ++state_->workers;
  try {
    std::thread([state = state_] { Run(state); }).detach();
  } catch (const std::system_error&) {
    // The system refused another thread: a running worker will take the task, or, with none,
    // this thread does.
    if (--state_->workers == 0) {
      auto orphan = std::move(state_->tasks.back());
      state_->tasks.pop_back();
      lock.unlock();
      orphan();
    }
  }
}

void WorkerPool::Run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    bool woke = state->work.wait_for(lock, state->idleTimeout,
                                     [&] { return state->stopping || !state->tasks.empty(); });
    --state->idle;
    // When stopping, workers leave only once the queue is empty, so queued tasks still run.
    if (state->tasks.empty() && (!woke || state->stopping)) break;
    if (state->tasks.empty()) continue;
    auto task = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // drop what the task holds before taking the lock again
    lock.lock();
  }
  --state->workers;
  state->ended.notify_all();
}

}  // namespace platform::http
