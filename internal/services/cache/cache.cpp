#include "internal/services/cache/cache.hpp"

#include "internal/platform/prometheus/sharded_counter.hpp"
#include "internal/platform/sync/brief_shared_mutex.hpp"
#include "internal/platform/value/bytes.hpp"
#include "internal/services/cache/flights.hpp"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace blog::cache {

namespace {

class cache final : public ICache, public StatisticsSource {
 public:
  explicit cache(Options options) : options_(options) {}

  void FlushAll() override {
    Data dropped;
    {
      std::unique_lock lock(mu_);
      dropped.swap(data_);
      generation_.fetch_add(1, std::memory_order_release);
    }
    // The dropped pages are destroyed here, after the lock, so readers never wait for that.
  }

  void FlushWhere(const std::function<bool(std::string_view key)>& drops) override {
    std::vector<Held> dropped;
    std::unique_lock lock(mu_);
    for (auto place = data_.order.begin(); place != data_.order.end();) {
      if (!drops(*place)) {
        ++place;
        continue;
      }
      const auto it = data_.index.find(*place);
      Release(it->second, dropped);
      data_.index.erase(it);
      place = data_.order.erase(place);
    }
    generation_.fetch_add(1, std::memory_order_release);
  }

  std::optional<Entry> Get(std::string_view key) override {
    std::shared_lock lock(mu_);
    const auto it = data_.index.find(key);
    if (it == data_.index.end()) {
      misses_.Add();
      return std::nullopt;
    }
    hits_.Add();
    // Relaxed and only when unset: a busy page's hits do not contend on one cache line.
    if (!it->second.used.load(std::memory_order_relaxed)) {
      it->second.used.store(true, std::memory_order_relaxed);
    }
    return it->second.value;
  }

  Statistics Stats() const override {
    std::shared_lock lock(mu_);
    return {.hits = hits_.Read(),
            .misses = misses_.Read(),
            .entries = data_.index.size(),
            .bytes = data_.bytes,
            .madeBytes = data_.madeBytes};
  }

  void Set(std::string key, Entry value) override { Store(std::move(key), std::move(value)); }

  std::uint64_t Generation() const override { return generation_.load(std::memory_order_acquire); }

  void Set(std::string key, Entry value, std::uint64_t generation) override {
    Store(std::move(key), std::move(value), generation);
  }

  platform::Result<Entry> GetOrBuild(std::string_view key, const Builder& build) override {
    if (auto hit = Get(key)) return *hit;
    const std::uint64_t generation = Generation();
    if (!options_.singleFlight) return BuildAndStore(key, build, generation);
    return flights_.Share(key, generation, [&]() -> platform::Result<Entry> {
      // The build before this one may have stored the page just after this miss looked.
      std::shared_lock lock(mu_);
      if (const auto it = data_.index.find(key); it != data_.index.end()) return it->second.value;
      lock.unlock();
      return BuildAndStore(key, build, generation);
    });
  }

  std::shared_ptr<const Made> FindMade(std::string_view key, const Entry& value) const override {
    std::shared_lock lock(mu_);
    const auto it = data_.index.find(key);
    if (it == data_.index.end() || it->second.value != value) return nullptr;
    return it->second.made;
  }

  void KeepMade(std::string_view key, const Entry& value,
                std::shared_ptr<const Made> made) override {
    std::vector<Held> released;
    std::unique_lock lock(mu_);
    const auto it = data_.index.find(key);
    if (it == data_.index.end() || it->second.value != value) return;
    released.push_back(std::exchange(it->second.made, std::move(made)));
    Recount(it->second, released);
  }

  void RecountMade(std::string_view key, const Entry& value) override {
    std::vector<Held> released;
    std::unique_lock lock(mu_);
    const auto it = data_.index.find(key);
    if (it == data_.index.end() || it->second.value != value) return;
    Recount(it->second, released);
  }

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
                                        std::uint64_t generation) {
    auto data = build();
    if (!data) return platform::Fail(data.error());
    auto entry = std::make_shared<const platform::Value>(std::move(*data));
    Store(std::string(key), entry, generation);
    return entry;
  }

  void Store(std::string key, Entry value, std::optional<std::uint64_t> generation = {}) {
    const std::size_t bytes = key.size() + platform::ApproximateBytes(*value) + kEntryOverhead;
    // Declared before the lock so that the pages this store replaces or evicts are freed
    // after the lock is released.
    std::vector<Held> released;
    std::unique_lock lock(mu_);
    if (generation && *generation != generation_.load(std::memory_order_relaxed)) return;
    if (bytes > MaxEntryBytes()) return;

    if (const auto it = data_.index.find(key); it != data_.index.end()) {
      Slot& slot = it->second;
      // What was made from the replaced value does not belong to the new one.
      Release(slot, released);
      slot.value = std::move(value);
      slot.bytes = bytes;
      data_.bytes += bytes;
      MakeRoom(0, released, &slot);
      return;
    }
    MakeRoom(bytes, released, nullptr);
    const auto place = data_.order.emplace(data_.order.end(), std::move(key));
    auto [it, inserted] = data_.index.emplace(
        std::piecewise_construct, std::forward_as_tuple(*place), std::forward_as_tuple());
    it->second.value = std::move(value);
    it->second.bytes = bytes;
    it->second.place = place;
    data_.bytes += bytes;
  }

  std::size_t MaxEntryBytes() const { return std::min(options_.maxBytes, options_.maxEntryBytes); }

  // Lets go of the slot's value and of what was made from it (freed once the lock is
  // released), and of their count.
  void Release(Slot& slot, std::vector<Held>& released) {
    released.push_back(std::move(slot.value));
    released.push_back(std::move(slot.made));
    Uncount(slot);
  }

  void Uncount(Slot& slot) {
    data_.bytes -= slot.bytes;
    data_.madeBytes -= slot.madeBytes;
    slot.bytes = 0;
    slot.madeBytes = 0;
  }

  // Counts the slot's value and what was made from it anew, then makes room around it. What
  // was made is let go when the two together would not fit the budget.
  void Recount(Slot& slot, std::vector<Held>& released) {
    const std::size_t own = slot.bytes - slot.madeBytes;
    std::size_t made = slot.made ? slot.made->Bytes() : 0;
    if (own + made > MaxEntryBytes()) {
      released.push_back(std::exchange(slot.made, nullptr));
      made = 0;
    }
    Uncount(slot);
    slot.bytes = own + made;
    slot.madeBytes = made;
    data_.bytes += slot.bytes;
    data_.madeBytes += made;
    MakeRoom(0, released, &slot);
  }

  // Evicts until `incoming` more bytes and one more entry fit; `keep` is never evicted.
  void MakeRoom(std::size_t incoming, std::vector<Held>& released, const Slot* keep) {
    const std::size_t entries = keep == nullptr ? 1 : 0;
    while (!data_.order.empty() && (data_.bytes + incoming > options_.maxBytes ||
                                    data_.index.size() + entries > options_.maxEntries)) {
      const auto it = data_.index.find(data_.order.front());
      Slot& slot = it->second;
      if (&slot == keep && data_.index.size() == 1) return;
      if (&slot == keep || slot.used.exchange(false, std::memory_order_relaxed)) {
        data_.order.splice(data_.order.end(), data_.order, slot.place);
        continue;
      }
      Release(slot, released);
      data_.index.erase(it);
      data_.order.pop_front();
    }
  }

  const Options options_;
  mutable platform::sync::BriefSharedMutex mu_;
  Data data_;
  Flights flights_;
  platform::prometheus::ShardedCounter hits_;
  platform::prometheus::ShardedCounter misses_;
  // Changed only under the write lock; read without it by Generation().
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace

std::shared_ptr<ICache> Init(Options options) { return std::make_shared<cache>(options); }

}  // namespace blog::cache
