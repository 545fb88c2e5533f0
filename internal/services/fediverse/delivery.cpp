/*
 * Sends queued activities to other servers' inboxes from a background thread. Each pass of Run
 * calls everyPoll_ and then Round, which takes the worker lock inside a transaction and drains the
 * due rows in batches, shared out among short-lived sender threads that call Deliver. Deliver
 * settles a row by removing it or by setting its next try. mu_ guards nudged_ and stopping_; the
 * senders use only the atomic stopped_ and the atomic counters.
 */
#include "internal/services/fediverse/delivery.hpp"

#include <algorithm>
#include <vector>

#include "internal/platform/log/log.hpp"

namespace blog::fediverse {

namespace {

constexpr auto kPoll = std::chrono::seconds(1);
constexpr std::int64_t kBatch = 64;

// 408 and 429 tell of a passing condition, so they stay on the retry path with 5xx answers and
// failed connections.
bool GivesUpAt(long status) {
  return status >= 400 && status < 500 && status != 408 && status != 429;
}

}  // namespace

DeliveryWorker::DeliveryWorker(Store& store, const Signer& signer, std::function<void()> everyPoll,
                               std::function<void()> beforeEachRound)
    : store_(store),
      signer_(signer),
      everyPoll_(std::move(everyPoll)),
      beforeEachRound_(std::move(beforeEachRound)) {
  // Started in the body, when the other members are built, because Run uses them at once.
  thread_ = std::thread([this] { Run(); });
}

DeliveryWorker::~DeliveryWorker() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  // Lets each sender end after the delivery in hand; join below still waits for those.
  stopped_ = true;
  wake_.notify_one();
  thread_.join();
}

void DeliveryWorker::Nudge() {
  {
    std::lock_guard lock(mu_);
    nudged_ = true;
  }
  wake_.notify_one();
}

DeliveryWorker::Counts DeliveryWorker::Totals() const {
  return {.sent = sent_.load(),
          .failed = failed_.load(),
          .dropped = dropped_.load(),
          .pending = pending_.load()};
}

std::int64_t DeliveryWorker::RetryDelaySeconds(std::int64_t attempt) {
  std::int64_t delay = kFirstRetrySeconds;
  // Attempts 1, 2 and 3 wait 5, 10 and 20 s; attempt 13 waits 20480 s, and attempt 14 reaches
  // 40960 and is cut to 21600. Ending the loop at the limit also keeps a large attempt from
  // overflowing.
  for (std::int64_t i = 1; i < attempt && delay < kLongestRetrySeconds; ++i) delay *= 2;
  return std::min(delay, kLongestRetrySeconds);
}

void DeliveryWorker::Run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    // Cleared before the round, so a nudge that comes while it runs still cuts the wait short.
    nudged_ = false;
    lock.unlock();
    everyPoll_();
    Round();
    lock.lock();
    wake_.wait_for(lock, kPoll, [this] { return stopping_ || nudged_; });
  }
}

void DeliveryWorker::Round() {
  platform::Error err = store_.Pool().InTransaction({}, [&](const platform::Context& tx) {
    auto mine = store_.TakeWorkerLock(tx);
    if (!mine) return mine.error();
    // Another instance is at work, which is no error; pending_ keeps its earlier value.
    if (!*mine) return platform::Error();
    beforeEachRound_();
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (stopping_) break;
      }
      auto due = store_.DueDeliveries(kBatch);
      if (!due) return due.error();
      if (due->empty()) break;
      std::atomic<std::size_t> next{0};
      // Declared after due and next, so the jthreads join before what they refer to is destroyed,
      // and before the next batch is read.
      std::vector<std::jthread> senders;
      const int count = std::min<int>(kConcurrency, static_cast<int>(due->size()));
      for (int i = 0; i < count; ++i) {
        senders.emplace_back([&] {
          // The atomic increment hands each row to exactly one sender.
          for (std::size_t k = next++; k < due->size() && !stopped_; k = next++) {
            Deliver((*due)[k]);
          }
        });
      }
    }
    if (auto pending = store_.PendingDeliveries()) pending_ = *pending;
    return platform::Error();
  });
  if (err) platform::log::Print("fediverse delivery: " + err.Text());
}

void DeliveryWorker::Deliver(const Delivery& delivery) {
  auto response = signer_.Post(delivery.inbox, delivery.body);
  if (response && response->status >= 200 && response->status < 300) {
    ++sent_;
    if (platform::Error err = store_.Delivered(delivery.id)) {
      platform::log::Print("fediverse delivery: " + err.Text());
    }
    return;
  }
  // Counts this try; a row given up below is counted in dropped_ as well. The age test looks ahead
  // to the next try: a row 43 h old with a 6 h wait before it would be 49 h old by then, over the
  // 48 h limit, so it is given up now.
  ++failed_;
  const std::string error =
      response ? "status " + std::to_string(response->status) : response.error().Text();
  platform::Error err;
  if (response && response->status == 410) {
    err = store_.RemoveFollowersAt(delivery.inbox);
    if (!err) err = store_.Delivered(delivery.id);
    ++dropped_;
  } else if ((response && GivesUpAt(response->status)) ||
             delivery.ageSeconds + RetryDelaySeconds(delivery.attempts + 1) > kGiveUpAfterSeconds) {
    ++dropped_;
    platform::log::Print("fediverse delivery to " + delivery.inbox + " given up: " + error);
    err = store_.Delivered(delivery.id);
  } else {
    err = store_.Retry(delivery.id, RetryDelaySeconds(delivery.attempts + 1), error);
  }
  if (err) platform::log::Print("fediverse delivery: " + err.Text());
}

}  // namespace blog::fediverse
