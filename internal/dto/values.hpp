#pragma once

#include <vector>

#include "internal/dto/article.hpp"
#include "internal/dto/media.hpp"
#include "internal/dto/tag.hpp"
#include "internal/platform/value/value.hpp"

namespace blog::dto {

// The view records as templates read them: a record value whose fields carry the names and
// order of the record's members.
platform::Value ToValue(const ArticleDTO& r);
// The same, taking the texts over (an article's body is the largest text of its page).
platform::Value ToValue(ArticleDTO&& r);
platform::Value ToValue(const ArticlePreviewDTO& r);
platform::Value ToValue(const TagDTO& r);
platform::Value ToValue(const MediaDTO& r);
platform::Value ToValue(const MediaVariantDTO& r);

// A list value of the records, in the same order.
platform::Value ToValue(const std::vector<ArticleDTO>& records);
platform::Value ToValue(const std::vector<ArticlePreviewDTO>& records);
platform::Value ToValue(const std::vector<TagDTO>& records);
platform::Value ToValue(const std::vector<MediaDTO>& records);
platform::Value ToValue(const std::vector<MediaVariantDTO>& records);

}  // namespace blog::dto
