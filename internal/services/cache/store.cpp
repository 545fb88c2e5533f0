#include "internal/services/cache/store.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <utility>

#include "internal/platform/value/bytes.hpp"

namespace blog::cache {

void Store::FlushAll() {
  Data dropped;
  {
    std::unique_lock lock(mu_);
    dropped.swap(data_);
    generation_.fetch_add(1, std::memory_order_release);
  }
  // The dropped pages are destroyed here, after the lock, so readers never wait for that.
}

void Store::FlushWhere(const std::function<bool(std::string_view key)>& drops) {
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

std::optional<Store::Entry> Store::Get(std::string_view key) {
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

Statistics Store::Stats() const {
  std::shared_lock lock(mu_);
  return {.hits = hits_.Read(),
          .misses = misses_.Read(),
          .entries = data_.index.size(),
          .bytes = data_.bytes,
          .madeBytes = data_.madeBytes};
}

platform::Result<Store::Entry> Store::GetOrBuild(std::string_view key, const Builder& build) {
  if (auto hit = Get(key)) return *hit;
  const std::uint64_t generation = Generation();
  if (!options_.singleFlight) return BuildAndStore(key, build, generation);
  const auto meet = [generation](std::uint64_t running) {
    if (running == generation) return platform::sync::Meet::kJoin;
    // That build read the rows from before a flush; later misses wait for this one.
    if (running < generation) return platform::sync::Meet::kTakeOver;
    // This miss took its generation before a flush that a newer build has seen: it builds
    // alone and nobody waits for it.
    return platform::sync::Meet::kAlone;
  };
  return flights_.Share(key, generation, meet, [&]() -> platform::Result<Entry> {
    // The build before this one may have stored the page just after this miss looked.
    std::shared_lock lock(mu_);
    if (const auto it = data_.index.find(key); it != data_.index.end()) return it->second.value;
    lock.unlock();
    return BuildAndStore(key, build, generation);
  });
}

std::shared_ptr<const Made> Store::FindMade(std::string_view key, const Entry& value) const {
  std::shared_lock lock(mu_);
  const auto it = data_.index.find(key);
  if (it == data_.index.end() || it->second.value != value) return nullptr;
  return it->second.made;
}

void Store::KeepMade(std::string_view key, const Entry& value, std::shared_ptr<const Made> made) {
  std::vector<Held> released;
  std::unique_lock lock(mu_);
  const auto it = data_.index.find(key);
  if (it == data_.index.end() || it->second.value != value) return;
  released.push_back(std::exchange(it->second.made, std::move(made)));
  Recount(it->second, released);
}

void Store::RecountMade(std::string_view key, const Entry& value) {
  std::vector<Held> released;
  std::unique_lock lock(mu_);
  const auto it = data_.index.find(key);
  if (it == data_.index.end() || it->second.value != value) return;
  Recount(it->second, released);
}

platform::Result<Store::Entry> Store::BuildAndStore(std::string_view key, const Builder& build,
                                                    std::uint64_t generation) {
  auto data = build();
  if (!data) return platform::Fail(data.error());
  auto entry = std::make_shared<const platform::Value>(std::move(*data));
  Keep(std::string(key), entry, generation);
  return entry;
}

void Store::Keep(std::string key, Entry value, std::optional<std::uint64_t> generation) {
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
  auto [it, inserted] = data_.index.emplace(std::piecewise_construct, std::forward_as_tuple(*place),
                                            std::forward_as_tuple());
  it->second.value = std::move(value);
  it->second.bytes = bytes;
  it->second.place = place;
  data_.bytes += bytes;
}

std::size_t Store::MaxEntryBytes() const {
  return std::min(options_.maxBytes, options_.maxEntryBytes);
}

// Lets go of the slot's value and of what was made from it (freed once the lock is
// released), and of their count.
void Store::Release(Slot& slot, std::vector<Held>& released) {
  released.push_back(std::move(slot.value));
  released.push_back(std::move(slot.made));
  Uncount(slot);
}

void Store::Uncount(Slot& slot) {
  data_.bytes -= slot.bytes;
  data_.madeBytes -= slot.madeBytes;
  slot.bytes = 0;
  slot.madeBytes = 0;
}

// Counts the slot's value and what was made from it anew, then makes room around it. What
// was made is let go when the two together would not fit the budget.
void Store::Recount(Slot& slot, std::vector<Held>& released) {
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
void Store::MakeRoom(std::size_t incoming, std::vector<Held>& released, const Slot* keep) {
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

}  // namespace blog::cache
