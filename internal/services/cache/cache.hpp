#pragma once

#include <cstddef>
#include <memory>

#include "internal/interfaces/cache.hpp"

namespace blog::cache {

// The most entries held at once; storing a new key beyond it drops the oldest inserted entry.
// Keys come from request paths, so without a bound every slug variant would stay in memory.
inline constexpr std::size_t kMaxEntries = 10'000;

// An empty page-data cache, safe to share between request threads.
std::shared_ptr<ICache> Init();

}  // namespace blog::cache
