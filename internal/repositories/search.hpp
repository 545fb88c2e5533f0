#pragma once

#include <memory>

#include "internal/interfaces/search.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

// The search index over the shared pool, which it does not own.
std::shared_ptr<ISearchRepository> NewSearchRepository(std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
