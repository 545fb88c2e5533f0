#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/value/value.hpp"

namespace blog {

// The page-data cache. Values are shared, never copied: every hit hands out the stored object.
class ICache {
 public:
  using Entry = std::shared_ptr<const platform::Value>;
  using Builder = std::function<platform::Result<platform::Value>()>;

  // Something made from a stored value (its rendered page), kept in the value's entry and
  // counted in the cache's bytes beside it.
  class Made {
   public:
    virtual ~Made() = default;
    // The bytes it holds now; may grow after it is kept (a compressed form made on demand).
    virtual std::size_t Bytes() const = 0;
  };

  virtual ~ICache() = default;
  virtual void FlushAll() = 0;
  // Empties the entries whose key `drops` accepts and keeps the others. As after FlushAll, a
  // page built from reads made before it is not stored after it, whatever its key.
  virtual void FlushWhere(const std::function<bool(std::string_view key)>& drops) = 0;
  // The stored value, or nullopt on a miss.
  virtual std::optional<Entry> Get(std::string_view key) = 0;
  virtual void Set(std::string key, Entry value) = 0;

  // A page built from reads made before a FlushAll must not be stored after it: take the
  // generation before reading, and store with it; the store is dropped when a flush came between.
  virtual std::uint64_t Generation() const = 0;
  virtual void Set(std::string key, Entry value, std::uint64_t generation) = 0;

  // The stored value; on a miss the value `build` makes, stored unless a flush came while it
  // was being built. A failed build stores nothing and its error is returned.
  virtual platform::Result<Entry> GetOrBuild(std::string_view key, const Builder& build) = 0;

  // What was kept as made from `value` while `value` is the one stored under `key`; nullptr
  // otherwise.
  virtual std::shared_ptr<const Made> FindMade(std::string_view key, const Entry& value) const = 0;
  // Keeps `made` in the entry of `key`, replacing what was made before, when `value` is still
  // the one stored there and both fit the bounds together; otherwise nothing is kept. Evicting
  // or replacing the entry drops it.
  virtual void KeepMade(std::string_view key, const Entry& value,
                        std::shared_ptr<const Made> made) = 0;
  // Counts again what is kept as made from `value` under `key`, after it has grown.
  virtual void RecountMade(std::string_view key, const Entry& value) = 0;
};

}  // namespace blog
