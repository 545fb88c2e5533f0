#pragma once

#include <vector>

#include "internal/dto/article.hpp"
#include "internal/models/article.hpp"
#include "internal/models/article_form.hpp"
#include "internal/models/tag.hpp"
#include "internal/platform/error/error.hpp"

namespace blog::mapper {

// Every text of a view record is shown on a page: conversions to one make it valid UTF-8
// without NUL or other control characters (platform::text::XmlSafe), whatever bytes the
// database row holds.

// Each conversion that reads a stored publication time fails with the parse error of the first
// time that does not parse, and then yields nothing: never part of a list.

platform::Result<std::vector<dto::ArticleDTO>> ConvertArticleModelsToDTO(
    const std::vector<models::Article>& m);

platform::Result<dto::ArticleDTO> ConvertArticleModelToDTO(const models::Article& m);

// The stored article with its texts made valid as a view record's are, for a page that shows
// the model itself (its head).
models::Article WithShowableText(models::Article m);

// The view record of an article that WithShowableText has made showable: its texts are not
// checked again, and its body moves into the view, leaving `m` without it (an article page
// reads the body from the view only).
platform::Result<dto::ArticleDTO> TakeShowableArticleView(models::Article& m);

platform::Result<std::vector<dto::ArticlePreviewDTO>> ConvertArticlePreviewModelsToDTO(
    const std::vector<models::ArticlePreview>& m);

// The edit form of a stored article; `tags` are the tags linked to it and become ActiveTags.
platform::Result<models::ArticleForm> ConvertArticleModelToForm(
    const models::Article& a, const std::vector<models::Tag>& tags);

// The posted date is kept as posted; the database turns it into a time. An empty optional text
// becomes absent (NULL), any other text, blanks included, is kept.
models::Article ConvertArticleFormToModel(const models::ArticleForm& f);

}  // namespace blog::mapper
