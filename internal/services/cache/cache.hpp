#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "internal/interfaces/cache.hpp"

namespace blog::cache {

// The most entries held at once; storing a new key beyond it drops the oldest inserted entry.
// Keys come from request paths, so without a bound every slug variant would stay in memory.
inline constexpr std::size_t kMaxEntries = 10'000;

// What the cache tells an operator.
struct Statistics {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::size_t entries = 0;
};

// Implemented by the cache that Init() makes.
class StatisticsSource {
 public:
  virtual ~StatisticsSource() = default;
  virtual Statistics Stats() const = 0;
};

// An empty page-data cache, safe to share between request threads.
std::shared_ptr<ICache> Init();

}  // namespace blog::cache
