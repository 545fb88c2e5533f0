#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace platform::media {

// Shared, immutable values by integer key, bounded by the bytes they hold: inserting past the
// bound drops the least recently used ones. A value larger than the whole bound is not kept.
// Safe for concurrent use; lookups share the lock (the use is recorded without taking it
// alone), so only inserts and erases wait for each other.
template <class Value>
class ByteCache {
 public:
  explicit ByteCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  std::shared_ptr<const Value> Get(std::int64_t key) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUse.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1,
                             std::memory_order_relaxed);
    return it->second.value;
  }

  void Put(std::int64_t key, std::shared_ptr<const Value> value, std::size_t bytes) {
    std::unique_lock lock(mutex_);
    EraseLocked(key);
    if (bytes > maxBytes_) return;
    entries_.try_emplace(key, std::move(value), bytes,
                         clock_.fetch_add(1, std::memory_order_relaxed) + 1);
    bytes_ += bytes;
    while (bytes_ > maxBytes_) {
      auto oldest = std::ranges::min_element(entries_, {}, [](const auto& e) {
        return e.second.lastUse.load(std::memory_order_relaxed);
      });
      EraseLocked(oldest->first);
    }
  }

  void Erase(std::int64_t key) {
    std::unique_lock lock(mutex_);
    EraseLocked(key);
  }

  std::size_t Bytes() const {
    std::shared_lock lock(mutex_);
    return bytes_;
  }

 private:
  struct Entry {
    Entry(std::shared_ptr<const Value> v, std::size_t b, std::uint64_t use)
        : value(std::move(v)), bytes(b), lastUse(use) {}
    std::shared_ptr<const Value> value;
    std::size_t bytes;
    mutable std::atomic<std::uint64_t> lastUse;
  };

  void EraseLocked(std::int64_t key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    bytes_ -= it->second.bytes;
    entries_.erase(it);
  }

  const std::size_t maxBytes_;
  mutable std::shared_mutex mutex_;
  mutable std::atomic<std::uint64_t> clock_{0};
  std::unordered_map<std::int64_t, Entry> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace platform::media
