#include "internal/platform/http/loop_threads.hpp"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWatchEvery = std::chrono::milliseconds(1);
constexpr auto kStuckAfter = std::chrono::milliseconds(1);

std::int64_t Now() { return Clock::now().time_since_epoch().count(); }

// The slot of the loop thread running on this thread; -1 elsewhere.
thread_local int tSlot = -1;

}  // namespace

struct LoopThreads::State {
  State(boost::asio::io_context& i, unsigned r, unsigned m, std::chrono::milliseconds idle)
      : io(i), reserve(r), maxThreads(m), idleTimeout(idle), busySince(m) {}

  boost::asio::io_context& io;
  const unsigned reserve;
  const unsigned maxThreads;
  const std::chrono::milliseconds idleTimeout;
  // Per slot: when its thread entered the handler it is in, 0 when it is in none. Written by
  // the slot's thread on every request, read by the watcher.
  struct alignas(64) Slot {  // a cache line each: every thread writes its own on each request
    std::atomic<std::int64_t> since{0};
  };
  std::vector<Slot> busySince;

  std::mutex mutex;
  std::condition_variable ended;
  unsigned threads = 0;
  bool watching = false;
  unsigned stuck = 0;  // as last counted by the watcher
  std::vector<int> freeSlots;
  int nextSlot = 0;

  // With the lock held.
  void Spawn(const std::shared_ptr<State>& self, bool permanent) {
    int slot = freeSlots.empty() ? nextSlot++ : freeSlots.back();
    if (!freeSlots.empty()) freeSlots.pop_back();
    ++threads;
    try {
      std::thread([self, permanent, slot] { self->Run(permanent, slot); }).detach();
    } catch (const std::system_error&) {
      --threads;  // the system refused: the loop goes on with the threads it has
      freeSlots.push_back(slot);
    }
  }

  // Each thread owns a share of the state, so one still finishing after the owner is gone
  // touches nothing freed.
  void Run(bool permanent, int slot) {
    tSlot = slot;
    if (permanent) {
      io.run();
    } else {
      auto idleSince = Clock::now();
      while (!io.stopped()) {
        if (io.run_one_for(std::chrono::seconds(1)) > 0) {
          idleSince = Clock::now();
          continue;
        }
        if (Clock::now() - idleSince < idleTimeout) continue;
        std::lock_guard lock(mutex);
        if (threads > stuck + reserve) break;
      }
    }
    std::lock_guard lock(mutex);
    --threads;
    freeSlots.push_back(slot);
    ended.notify_all();
  }

  void Watch(const std::shared_ptr<State>& self) {
    while (!io.stopped()) {
      std::this_thread::sleep_for(kWatchEvery);
      std::int64_t limit = Now() - std::chrono::duration_cast<Clock::duration>(kStuckAfter).count();
      std::lock_guard lock(mutex);
      stuck = 0;
      for (int i = 0; i < nextSlot; ++i) {
        std::int64_t since = busySince[i].since.load(std::memory_order_relaxed);
        stuck += since != 0 && since < limit;
      }
      while (threads < stuck + reserve && threads < maxThreads && !io.stopped()) {
        Spawn(self, false);
      }
    }
    std::lock_guard lock(mutex);
    watching = false;
    ended.notify_all();
  }
};

LoopThreads::LoopThreads(boost::asio::io_context& io, unsigned reserve, unsigned maxThreads,
                         std::chrono::milliseconds idleTimeout) {
  reserve = reserve == 0 ? 1 : reserve;
  state_ = std::make_shared<State>(io, reserve, std::max(maxThreads, reserve), idleTimeout);
  std::lock_guard lock(state_->mutex);
  for (unsigned i = 0; i < reserve; ++i) state_->Spawn(state_, true);
  state_->watching = true;
  std::thread([s = state_] { s->Watch(s); }).detach();
}

LoopThreads::~LoopThreads() {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->threads == 0 && !state_->watching; });
}

LoopThreads::Busy::Busy(LoopThreads& threads) : threads_(threads) {
  if (tSlot >= 0) threads_.state_->busySince[tSlot].since.store(Now(), std::memory_order_relaxed);
}

LoopThreads::Busy::~Busy() {
  if (tSlot >= 0) threads_.state_->busySince[tSlot].since.store(0, std::memory_order_relaxed);
}

}  // namespace platform::http
