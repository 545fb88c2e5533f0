#pragma once

#include <memory>

#include "internal/interfaces/repositories.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

// Storage of the links between articles and tags over the shared pool, which it does not own.
std::shared_ptr<IArticleTagRepository> NewArticleTagRepository(
    std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
