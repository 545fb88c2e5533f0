#pragma once

#include <memory>

#include "internal/interfaces/search.hpp"
#include "internal/platform/mysql/pool.hpp"
#include "internal/repositories/public_articles.hpp"

namespace blog::repositories {

// The search index over the shared pool, which it does not own.
// Search finds the articles `visible` lets readers see now.
std::shared_ptr<ISearchRepository> NewSearchRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                       PublicArticles visible = PublicArticles());

}  // namespace blog::repositories
