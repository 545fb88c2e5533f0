#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::media {

// Shared, immutable values by integer key, bounded by the bytes they hold: inserting past the
// bound drops the least recently used ones. A value larger than the whole bound is not kept.
// Safe for concurrent use.
template <class Value>
class ByteCache {
 public:
  explicit ByteCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  std::shared_ptr<const Value> Get(std::int64_t key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->value;
  }

  void Put(std::int64_t key, std::shared_ptr<const Value> value, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    EraseLocked(key);
    if (bytes > maxBytes_) return;
    order_.push_front(Entry{key, std::move(value), bytes});
    index_[key] = order_.begin();
    bytes_ += bytes;
    while (bytes_ > maxBytes_) EraseLocked(order_.back().key);
  }

  void Erase(std::int64_t key) {
    std::lock_guard lock(mutex_);
    EraseLocked(key);
  }

  std::size_t Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  struct Entry {
    std::int64_t key;
    std::shared_ptr<const Value> value;
    std::size_t bytes;
  };

  void EraseLocked(std::int64_t key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    bytes_ -= it->second->bytes;
    order_.erase(it->second);
    index_.erase(it);
  }

  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::int64_t, typename std::list<Entry>::iterator> index_;
  std::size_t bytes_ = 0;
};

}  // namespace platform::media
