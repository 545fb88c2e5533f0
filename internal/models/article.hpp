#pragma once

#include <cstdint>
#include <string>

#include "internal/models/optional_text.hpp"

namespace blog::models {

// One stored article, as the repository reads and writes it.
struct Article {
  std::int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;  // YYYY-MM-DD HH:MM:SS as read; the posted date text from a form
  std::string Text;
  OptionalText PreviewText;
  bool IsActive = false;
  OptionalText Image;
  OptionalText MetaKeywords;
  OptionalText MetaDescription;
};

// The part of an article that lists need.
struct ArticlePreview {
  std::int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;
  OptionalText PreviewText;
  OptionalText Image;
  OptionalText ReadingMinutes;  // a whole number; absent until worked out
};

}  // namespace blog::models
