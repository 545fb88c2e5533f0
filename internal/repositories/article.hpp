#pragma once

#include <memory>

#include "internal/interfaces/repositories.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

// Article storage over the shared pool, which it does not own.
std::shared_ptr<IArticleRepository> NewArticleRepository(std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
