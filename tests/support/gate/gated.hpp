#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace test_support {

// A call that holds every caller until Release(), counting the calls, and then returns the
// outcome it was made with: a build or a read kept under way while a test lines up the callers
// that must meet it.
template <typename Outcome>
class Gated {
 public:
  explicit Gated(Outcome outcome, bool open = false) : outcome_(std::move(outcome)), open_(open) {}

  Outcome operator()() {
    std::unique_lock lock(mu_);
    ++calls_;
    entered_.notify_all();
    released_.wait(lock, [&] { return open_; });
    return outcome_;
  }
  // Whether `n` calls have come, waiting 10 s at most.
  bool AwaitCalls(int n) {
    std::unique_lock lock(mu_);
    return entered_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ >= n; });
  }
  void Release() {
    std::lock_guard lock(mu_);
    open_ = true;
    released_.notify_all();
  }
  int Calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  const Outcome outcome_;
  std::mutex mu_;
  std::condition_variable entered_;
  std::condition_variable released_;
  int calls_ = 0;
  bool open_;
};

}  // namespace test_support
