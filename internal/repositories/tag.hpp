#pragma once

#include <memory>

#include "internal/interfaces/repositories.hpp"
#include "internal/platform/mysql/pool.hpp"
#include "internal/repositories/public_articles.hpp"

namespace blog::repositories {

// Tag storage over the shared pool, which it does not own.
// The tags in use are those of the articles `visible` lets readers see now.
std::shared_ptr<ITagRepository> NewTagRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                 PublicArticles visible = PublicArticles());

}  // namespace blog::repositories
