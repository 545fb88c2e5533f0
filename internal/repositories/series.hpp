#pragma once

#include <memory>

#include "internal/interfaces/series.hpp"
#include "internal/platform/mysql/pool.hpp"
#include "internal/repositories/public_articles.hpp"

namespace blog::repositories {

// The public parts are those `visible` lets readers see now.
std::shared_ptr<ISeriesRepository> NewSeriesRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                       PublicArticles visible = PublicArticles());

}  // namespace blog::repositories
