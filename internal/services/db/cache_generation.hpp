#pragma once

#include <memory>

#include "internal/interfaces/cache_generation.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::db {

// The counter of the cache_generation table (migration 0030) over `pool`.
std::shared_ptr<ICacheGeneration> NewCacheGeneration(std::shared_ptr<platform::mysql::Pool> pool);

}  // namespace blog::db
