#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "internal/dto/article.hpp"
#include "internal/interfaces/env.hpp"
#include "internal/models/article.hpp"
#include "internal/platform/value/value.hpp"

namespace blog::handler {

// The steps of an article page's data that change how its text shows, each behind its setting
// and each a no-op when that setting is off. The stored text is never changed.

// READING_TIME: the minutes the stored text takes to read, or none.
std::optional<std::size_t> ReadingMinutes(const IEnv& env, std::string_view html);
// The reading time in the page ("readingTime") and in its structured data ("timeRequired").
void AddReadingTime(platform::Value::Map& data, std::optional<std::size_t> minutes);

// READING_TIME: each listed article's reading time as kept beside it ("ReadingTime"); the
// previews and their view records are in the same order.
void AddReadingTimes(const IEnv& env, const std::vector<models::ArticlePreview>& previews,
                     std::vector<dto::ArticlePreviewDTO>& views);

// TYPOGRAPHY: the text of `html` set by Russian typesetting rules.
void SetTypography(const IEnv& env, std::string& html);

// ARTICLE_TOC: the headings of `html` given ids and links; the table of contents, or empty.
std::string LinkHeadings(const IEnv& env, std::string& html);

}  // namespace blog::handler
