#pragma once

#include <string>
#include <vector>

#include "internal/models/article.hpp"
#include "internal/models/tag.hpp"
#include "internal/platform/search_index/document.hpp"

namespace blog::search {

// The index's document of an article with its tags; its stored data is the article's id.
platform::search_index::Document ArticleDocument(const models::Article& article,
                                                 const std::vector<models::Tag>& tags);

// The key the article's document is kept under.
inline std::string ArticleKey(std::int64_t id) { return std::to_string(id); }

}  // namespace blog::search
