/*
 * Declares the factory for the lookup of upcoming publication times over a shared MySQL pool.
 */
#pragma once

#include <memory>

#include "internal/interfaces/article_schedule.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

std::shared_ptr<IArticleScheduleRepository> NewArticleScheduleRepository(
    std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
