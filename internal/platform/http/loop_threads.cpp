#include "internal/platform/http/loop_threads.hpp"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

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
  State(std::vector<boost::asio::io_context*> l, unsigned m, std::chrono::milliseconds idle)
      : loops(std::move(l)),
        maxThreads(static_cast<unsigned>(loops.size()) + m),
        idleTimeout(idle),
        slots(maxThreads),
        threads(loops.size()),
        stuck(loops.size()) {}

  const std::vector<boost::asio::io_context*> loops;
  const unsigned maxThreads;
  const std::chrono::milliseconds idleTimeout;

  struct alignas(64) Slot {  // a cache line each: every thread writes its own on each request
    // When its thread entered the handler it is in; 0 when in none.
    std::atomic<std::int64_t> busySince{0};
    std::size_t loop = 0;  // guarded by the mutex
  };
  std::vector<Slot> slots;

  std::mutex mutex;
  std::condition_variable ended;
  std::vector<unsigned> threads;  // per loop
  std::vector<unsigned> stuck;    // per loop, as last counted by the watcher
  unsigned total = 0;
  bool watching = false;
  std::vector<int> freeSlots;
  int nextSlot = 0;

  // With the lock held.
  void Spawn(const std::shared_ptr<State>& self, std::size_t loop, bool permanent) {
    int slot = nextSlot;
    if (freeSlots.empty()) {
      ++nextSlot;
    } else {
      slot = freeSlots.back();
      freeSlots.pop_back();
    }
    slots[slot].loop = loop;
    ++threads[loop];
    ++total;
    try {
      std::thread([self, loop, permanent, slot] { self->Run(loop, permanent, slot); }).detach();
    } catch (const std::system_error&) {
      // The system refused: the loop goes on with the threads it has.
      --threads[loop];
      --total;
      freeSlots.push_back(slot);
    }
  }

  // Each thread owns a share of the state, so one still finishing after the owner is gone
  // touches nothing freed.
  void Run(std::size_t loop, bool permanent, int slot) {
    tSlot = slot;
    boost::asio::io_context& io = *loops[loop];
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
        if (threads[loop] > stuck[loop] + 1) break;
      }
    }
    std::lock_guard lock(mutex);
    --threads[loop];
    --total;
    freeSlots.push_back(slot);
    ended.notify_all();
  }

  bool Stopped() const {
    for (auto* io : loops) {
      if (!io->stopped()) return false;
    }
    return true;
  }

  void Watch(const std::shared_ptr<State>& self) {
    while (!Stopped()) {
      std::this_thread::sleep_for(kWatchEvery);
      std::int64_t limit = Now() - std::chrono::duration_cast<Clock::duration>(kStuckAfter).count();
      std::lock_guard lock(mutex);
      std::fill(stuck.begin(), stuck.end(), 0u);
      for (int i = 0; i < nextSlot; ++i) {
        std::int64_t since = slots[i].busySince.load(std::memory_order_relaxed);
        stuck[slots[i].loop] += since != 0 && since < limit;
      }
      for (std::size_t l = 0; l < loops.size(); ++l) {
        while (threads[l] < stuck[l] + 1 && total < maxThreads && !loops[l]->stopped()) {
          Spawn(self, l, false);
        }
      }
    }
    std::lock_guard lock(mutex);
    watching = false;
    ended.notify_all();
  }
};

LoopThreads::LoopThreads(std::vector<boost::asio::io_context*> loops, unsigned maxAdded,
                         std::chrono::milliseconds idleTimeout)
    : state_(std::make_shared<State>(std::move(loops), maxAdded, idleTimeout)) {
  std::lock_guard lock(state_->mutex);
  for (std::size_t l = 0; l < state_->loops.size(); ++l) state_->Spawn(state_, l, true);
  state_->watching = true;
  std::thread([s = state_] { s->Watch(s); }).detach();
}

LoopThreads::~LoopThreads() {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->total == 0 && !state_->watching; });
}

LoopThreads::Busy::Busy(LoopThreads& threads) : threads_(threads) {
  if (tSlot >= 0) threads_.state_->slots[tSlot].busySince.store(Now(), std::memory_order_relaxed);
}

LoopThreads::Busy::~Busy() {
  if (tSlot >= 0) threads_.state_->slots[tSlot].busySince.store(0, std::memory_order_relaxed);
}

}  // namespace platform::http
