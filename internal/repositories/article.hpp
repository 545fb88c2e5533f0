#pragma once

#include <memory>

#include "internal/interfaces/repositories.hpp"
#include "internal/platform/mysql/pool.hpp"
#include "internal/repositories/public_articles.hpp"

namespace blog::repositories {

// Article storage over the shared pool, which it does not own.
// The lists readers see hold the articles `visible` lets them see now; with `readingMinutes`
// their previews carry the reading time kept beside each article.
std::shared_ptr<IArticleRepository> NewArticleRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                         PublicArticles visible = PublicArticles(),
                                                         bool readingMinutes = false);

}  // namespace blog::repositories
