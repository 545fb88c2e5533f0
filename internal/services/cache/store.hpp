#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/interfaces/cache.hpp"
#include "internal/platform/prometheus/sharded_counter.hpp"
#include "internal/platform/sync/brief_shared_mutex.hpp"
#include "internal/platform/sync/single_flight.hpp"
#include "internal/services/cache/cache.hpp"

namespace blog::cache {

// Something made from a stored value (its rendered page), kept in the value's entry and
// counted in the store's bytes beside it.
class Made {
 public:
  virtual ~Made() = default;
  // The bytes it holds now; may grow after it is kept (a compressed form made on demand).
  virtual std::size_t Bytes() const = 0;
};

// The page data behind the cache, safe to share between request threads. At either bound a
// new entry first drops the least recently used ones (approximated the way a clock hand does:
// an entry read since the hand last passed it gets another round).
class Store {
 public:
  using Entry = ICache::Entry;
  using Builder = ICache::Builder;

  explicit Store(Options options) : options_(options) {}

  void FlushAll();
  // Empties the entries whose key `drops` accepts and keeps the others. As after FlushAll, a
  // page built from reads made before it is not stored after it, whatever its key.
  void FlushWhere(const std::function<bool(std::string_view key)>& drops);
  // The stored value, or nullopt on a miss.
  std::optional<Entry> Get(std::string_view key);
  void Set(std::string key, Entry value) { Keep(std::move(key), std::move(value)); }

  // A page built from reads made before a flush must not be stored after it: take the
  // generation before reading, and store with it; the store is dropped when a flush came between.
  std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
  void Set(std::string key, Entry value, std::uint64_t generation) {
    Keep(std::move(key), std::move(value), generation);
  }

  // The stored value; on a miss the value `build` makes, stored unless a flush came while it
  // was being built. A failed build stores nothing and its error is returned. Under
  // singleFlight concurrent misses of one key wait for a single build and share its outcome.
  platform::Result<Entry> GetOrBuild(std::string_view key, const Builder& build);

  // What was kept as made from `value` while `value` is the one stored under `key`; nullptr
  // otherwise.
  std::shared_ptr<const Made> FindMade(std::string_view key, const Entry& value) const;
  // Keeps `made` in the entry of `key`, replacing what was made before, when `value` is still
  // the one stored there and both fit the bounds together; otherwise nothing is kept. Evicting
  // or replacing the entry drops it.
  void KeepMade(std::string_view key, const Entry& value, std::shared_ptr<const Made> made);
  // Counts again what is kept as made from `value` under `key`, after it has grown.
  void RecountMade(std::string_view key, const Entry& value);

  Statistics Stats() const;

 private:
  // What a store or an eviction lets go of, freed once the lock is released.
  using Held = std::shared_ptr<const void>;

  struct Slot {
    Entry value;
    std::shared_ptr<const Made> made;
    std::size_t bytes = 0;      // the entry's whole count, made included
    std::size_t madeBytes = 0;  // the part counted for `made`
    std::list<std::string>::iterator place;
    // Read since the clock hand last passed; set under the read lock.
    mutable std::atomic<bool> used{false};
  };

  // Keys in the clock hand's order, next to be considered first. The index's keys view these
  // strings, whose list nodes never move.
  struct Data {
    std::list<std::string> order;
    std::unordered_map<std::string_view, Slot> index;
    std::size_t bytes = 0;
    std::size_t madeBytes = 0;

    void swap(Data& other) noexcept {
      order.swap(other.order);
      index.swap(other.index);
      std::swap(bytes, other.bytes);
      std::swap(madeBytes, other.madeBytes);
    }
  };

  platform::Result<Entry> BuildAndStore(std::string_view key, const Builder& build,
                                        std::uint64_t generation);
  void Keep(std::string key, Entry value, std::optional<std::uint64_t> generation = {});
  std::size_t MaxEntryBytes() const;
  void Release(Slot& slot, std::vector<Held>& released);
  void Uncount(Slot& slot);
  void Recount(Slot& slot, std::vector<Held>& released);
  void MakeRoom(std::size_t incoming, std::vector<Held>& released, const Slot* keep);

  const Options options_;
  mutable platform::sync::BriefSharedMutex mu_;
  Data data_;
  // Builds of one page that overlap, each belonging to the generation it started in: a miss
  // that comes after a flush never waits for a build that read the rows from before it.
  platform::sync::SingleFlight<std::uint64_t, platform::Result<Entry>> flights_;
  platform::prometheus::ShardedCounter hits_;
  platform::prometheus::ShardedCounter misses_;
  // Changed only under the write lock; read without it by Generation().
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace blog::cache
