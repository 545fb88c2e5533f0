/*
 * Runs queued jobs on a fixed set of threads, first in, first out. Post queues a job and returns;
 * Run wraps its job in a promise and waits on the future, so an exception from the job reaches the
 * caller. One mutex guards the queue and the stopping flag.
 */
#include "internal/services/pictures/worker_pool.hpp"

#include <chrono>
#include <future>
#include <memory>

#include "internal/platform/fiber/fiber.hpp"

namespace blog::pictures {

namespace {
// How often a waiting fiber looks whether its job has ended (a job takes tens of milliseconds
// at least).
constexpr auto kLookEvery = std::chrono::milliseconds(2);
}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    jobs_.clear();
  }
  ready_.notify_all();
  threads_.clear();  // joins
}

void WorkerPool::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::Run(const std::function<void()>& job) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  Post([&job, done] {
    try {
      job();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  if (platform::fiber::OnFiber()) {
    // The zero wait only asks for the status; going straight to get() would block the thread that
    // the fiber's loop runs on.
    while (ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      platform::fiber::Pause(kLookEvery);
    }
  }
  ended.get();
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mu_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Called without the lock, so other workers can take jobs meanwhile and the job may itself
    // call Post.
    job();
  }
}

}  // namespace blog::pictures
