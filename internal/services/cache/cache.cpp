#include "internal/services/cache/cache.hpp"

#include "internal/platform/prometheus/sharded_counter.hpp"

#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace blog::cache {

namespace {

class cache final : public ICache, public StatisticsSource {
 public:
  void FlushAll() override {
    Data dropped;
    {
      std::unique_lock lock(mu_);
      dropped.swap(data_);
      generation_.fetch_add(1, std::memory_order_release);
    }
    // The dropped pages are destroyed here, after the lock, so readers never wait for that.
  }

  std::optional<Entry> Get(std::string_view key) override {
    std::shared_lock lock(mu_);
    const auto it = data_.index.find(key);
    if (it == data_.index.end()) {
      misses_.Add();
      return std::nullopt;
    }
    hits_.Add();
    return it->second;
  }

  Statistics Stats() const override {
    std::shared_lock lock(mu_);
    return {.hits = hits_.Read(), .misses = misses_.Read(), .entries = data_.index.size()};
  }

  void Set(std::string key, Entry value) override { Store(std::move(key), std::move(value)); }

  std::uint64_t Generation() const override { return generation_.load(std::memory_order_acquire); }

  void Set(std::string key, Entry value, std::uint64_t generation) override {
    Store(std::move(key), std::move(value), generation);
  }

 private:
  // Keys in insertion order, oldest first. The index's keys view these strings, whose list
  // nodes never move.
  struct Data {
    std::list<std::string> order;
    std::unordered_map<std::string_view, Entry> index;

    void swap(Data& other) noexcept {
      order.swap(other.order);
      index.swap(other.index);
    }
  };

  void Store(std::string key, Entry value, std::optional<std::uint64_t> generation = {}) {
    // Declared before the lock so that a page this store replaces or evicts is freed after the
    // lock is released.
    Entry released;
    std::unique_lock lock(mu_);
    if (generation && *generation != generation_.load(std::memory_order_relaxed)) return;

    if (const auto it = data_.index.find(key); it != data_.index.end()) {
      released = std::exchange(it->second, std::move(value));
      return;
    }
    if (data_.index.size() >= kMaxEntries) {
      const auto oldest = data_.index.find(data_.order.front());
      released = std::move(oldest->second);
      data_.index.erase(oldest);
      data_.order.pop_front();
    }
    data_.index.emplace(data_.order.emplace_back(std::move(key)), std::move(value));
  }

  mutable std::shared_mutex mu_;
  Data data_;
  platform::prometheus::ShardedCounter hits_;
  platform::prometheus::ShardedCounter misses_;
  // Changed only under the write lock; read without it by Generation().
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace

std::shared_ptr<ICache> Init() { return std::make_shared<cache>(); }

}  // namespace blog::cache
