#pragma once

#include <memory>

#include "internal/interfaces/article_markdown.hpp"
#include "internal/interfaces/media.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

// The media library and the articles' Markdown sources over the shared pool.
std::shared_ptr<IMediaRepository> NewMediaRepository(std::shared_ptr<platform::mysql::Pool> db);
std::shared_ptr<IArticleMarkdownRepository> NewArticleMarkdownRepository(
    std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
