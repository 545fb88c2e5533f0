#include "internal/platform/http/loop_threads.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "internal/platform/http/thread_need.hpp"

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWatchEvery = std::chrono::milliseconds(1);
// How often an added thread asks whether it may end, at most.
constexpr auto kRetireCheckEvery = std::chrono::milliseconds(100);
constexpr HoldLimits kHoldLimits;

std::int64_t Now() { return Clock::now().time_since_epoch().count(); }

// The slot of the loop thread running on this thread; -1 elsewhere.
thread_local int tSlot = -1;

// Whether the thread `tid` of this process sleeps (in a call, on a lock) rather than runs or
// waits for a core; false when that cannot be told.
bool Sleeping(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return false;
  // "tid (name) S ...": the name may hold anything, so the state follows the last ")".
  std::string_view stat(buffer, static_cast<std::size_t>(n));
  std::size_t paren = stat.rfind(')');
  if (paren == std::string_view::npos || paren + 2 >= stat.size()) return false;
  char state = stat[paren + 2];
  return state == 'S' || state == 'D';
}

}  // namespace

struct LoopThreads::State {
  State(std::vector<boost::asio::io_context*> l, unsigned m, std::chrono::milliseconds retire)
      : loops(std::move(l)),
        maxThreads(static_cast<unsigned>(loops.size()) + m),
        slots(maxThreads),
        threads(loops.size()),
        need(loops.size(), ThreadNeed(retire)),
        held(loops.size()) {}

  const std::vector<boost::asio::io_context*> loops;
  const unsigned maxThreads;

  struct alignas(64) Slot {  // a cache line each: every thread writes its own on each request
    // When its thread entered the handler it is in; 0 when in none.
    std::atomic<std::int64_t> busySince{0};
    std::atomic<pid_t> tid{0};
    // Guarded by the mutex:
    std::size_t loop = 0;
    std::int64_t heldSince = 0;  // the busySince of the handler last found holding the thread
  };
  std::vector<Slot> slots;

  std::mutex mutex;
  std::condition_variable ended;
  std::vector<unsigned> threads;  // per loop
  std::vector<ThreadNeed> need;   // per loop
  std::vector<unsigned> held;     // per loop, as counted by the last look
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
    slots[slot].heldSince = 0;
    slots[slot].tid.store(0, std::memory_order_relaxed);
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
    slots[slot].tid.store(::gettid(), std::memory_order_relaxed);
    boost::asio::io_context& io = *loops[loop];
    if (permanent) {
      io.run();
    } else {
      auto nextCheck = Clock::now() + kRetireCheckEvery;
      while (!io.stopped()) {
        io.run_one_for(kRetireCheckEvery);
        auto now = Clock::now();
        if (now < nextCheck) continue;
        nextCheck = now + kRetireCheckEvery;
        std::lock_guard lock(mutex);
        if (need[loop].MayRetire(threads[loop], now)) break;
      }
    }
    std::lock_guard lock(mutex);
    --threads[loop];
    --total;
    slots[slot].tid.store(0, std::memory_order_relaxed);
    freeSlots.push_back(slot);
    ended.notify_all();
  }

  bool Stopped() const {
    for (auto* io : loops) {
      if (!io->stopped()) return false;
    }
    return true;
  }

  // With the lock held. A handler found holding its thread counts as holding it until it
  // ends, so the state of a thread is read about once per slow handler.
  bool Held(Slot& slot, std::int64_t now) {
    std::int64_t since = slot.busySince.load(std::memory_order_relaxed);
    if (since == 0) return false;
    if (since == slot.heldSince) return true;
    auto inHandler = Clock::duration(now - since);
    if (inHandler <= std::min(kHoldLimits.waitingOver, kHoldLimits.runningOver)) return false;
    pid_t tid = slot.tid.load(std::memory_order_relaxed);
    bool waiting = inHandler <= kHoldLimits.runningOver && tid != 0 && Sleeping(tid);
    if (!HeldByHandler(inHandler, waiting, kHoldLimits)) return false;
    slot.heldSince = since;
    return true;
  }

  void Watch(const std::shared_ptr<State>& self) {
    while (!Stopped()) {
      std::this_thread::sleep_for(kWatchEvery);
      const auto now = Clock::now();
      std::lock_guard lock(mutex);
      std::fill(held.begin(), held.end(), 0u);
      for (int i = 0; i < nextSlot; ++i) held[slots[i].loop] += Held(slots[i], Now());
      for (std::size_t l = 0; l < loops.size(); ++l) {
        unsigned add = need[l].Look(threads[l], held[l], now);
        for (; add > 0 && total < maxThreads && !loops[l]->stopped(); --add) {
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
                         std::chrono::milliseconds retireAfter)
    : state_(std::make_shared<State>(std::move(loops), maxAdded, retireAfter)) {
  std::lock_guard lock(state_->mutex);
  for (std::size_t l = 0; l < state_->loops.size(); ++l) state_->Spawn(state_, l, true);
  state_->watching = true;
  std::thread([s = state_] { s->Watch(s); }).detach();
}

LoopThreads::~LoopThreads() { WaitEnded(); }

void LoopThreads::WaitEnded() {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->total == 0 && !state_->watching; });
}

LoopThreads::Busy::Busy(LoopThreads& threads) : threads_(threads) {
  if (tSlot >= 0) threads_.state_->slots[tSlot].busySince.store(Now(), std::memory_order_relaxed);
}

LoopThreads::Busy::~Busy() {
  if (tSlot >= 0) threads_.state_->slots[tSlot].busySince.store(0, std::memory_order_relaxed);
}

unsigned UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace platform::http
