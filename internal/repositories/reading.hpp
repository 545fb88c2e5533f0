/*
 * Declares the factory for the store of article reading minutes over a shared MySQL pool.
 */
#pragma once

#include <memory>

#include "internal/interfaces/article_reading.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

std::shared_ptr<IArticleReadingRepository> NewArticleReadingRepository(
    std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
