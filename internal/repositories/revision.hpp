/*
 * Declares the factory for the store of past article revisions over a shared MySQL pool.
 */
#pragma once

#include <memory>

#include "internal/interfaces/article_revision.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

std::shared_ptr<IArticleRevisionRepository> NewArticleRevisionRepository(
    std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
