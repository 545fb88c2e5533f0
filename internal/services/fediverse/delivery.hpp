#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "internal/services/fediverse/signer.hpp"
#include "internal/services/fediverse/store.hpp"

namespace blog::fediverse {

// Works the delivery queue from a thread of its own, never on a request's. Of several
// instances sharing the database, only the one holding the row lock of ap_worker works it at a
// time. Each due row is POSTed signed; up to kConcurrency at once. A 2xx removes the row; a 410
// removes the followers of that inbox too; another 4xx (but 408 and 429) gives up at once;
// anything else is tried again after kFirstRetry, doubling up to kLongestRetry between tries,
// until the row is kGiveUpAfter old.
class DeliveryWorker {
 public:
  static constexpr int kConcurrency = 8;
  static constexpr std::int64_t kFirstRetrySeconds = 5;
  static constexpr std::int64_t kLongestRetrySeconds = 6 * 60 * 60;
  static constexpr std::int64_t kGiveUpAfterSeconds = 48 * 60 * 60;

  // `everyPoll` runs at each wake-up, lock or not; `beforeEachRound` with the lock held, before
  // due rows are read (what it queues goes out in the same round).
  DeliveryWorker(Store& store, const Signer& signer, std::function<void()> everyPoll,
                 std::function<void()> beforeEachRound);
  ~DeliveryWorker();
  DeliveryWorker(const DeliveryWorker&) = delete;
  DeliveryWorker& operator=(const DeliveryWorker&) = delete;

  // Asks for a round now rather than at the next poll.
  void Nudge();

  struct Counts {
    std::uint64_t sent = 0;
    std::uint64_t failed = 0;   // tries that did not deliver
    std::uint64_t dropped = 0;  // rows given up
    std::int64_t pending = 0;   // rows in the queue at the end of the last round
  };
  Counts Totals() const;

  // The wait before try `attempt` (the first retry is attempt 1).
  static std::int64_t RetryDelaySeconds(std::int64_t attempt);

 private:
  void Run();
  void Round();
  void Deliver(const Delivery& delivery);

  Store& store_;
  const Signer& signer_;
  const std::function<void()> everyPoll_;
  const std::function<void()> beforeEachRound_;
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::uint64_t> failed_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::int64_t> pending_{0};
  std::mutex mu_;
  std::condition_variable wake_;
  bool nudged_ = false;
  bool stopping_ = false;
  std::atomic<bool> stopped_{false};  // read by the senders between deliveries
  std::thread thread_;
};

}  // namespace blog::fediverse
