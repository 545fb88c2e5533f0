#pragma once

#include "internal/models/article.hpp"

namespace blog::search {

// Whether readers may find the article through search and related articles: the one place
// that decides it, for the index and for every answer read back from the database.
inline bool IsSearchable(const models::Article& article) { return article.IsActive; }

}  // namespace blog::search
