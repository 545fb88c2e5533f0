#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace platform::prometheus {

// A counter that many threads bump at a high rate: each thread adds to one of several
// counters on cache lines of their own, so they do not contend for one line; reading sums them.
class ShardedCounter {
 public:
  void Add(std::uint64_t n = 1) {
    static thread_local const std::size_t shard =
        std::hash<std::thread::id>{}(std::this_thread::get_id()) % kShards;
    shards_[shard].value.fetch_add(n, std::memory_order_relaxed);
  }

  std::uint64_t Read() const {
    std::uint64_t sum = 0;
    for (const Shard& s : shards_) sum += s.value.load(std::memory_order_relaxed);
    return sum;
  }

 private:
  static constexpr std::size_t kShards = 16;
  struct alignas(64) Shard {
    std::atomic<std::uint64_t> value{0};
  };
  std::array<Shard, kShards> shards_;
};

}  // namespace platform::prometheus
