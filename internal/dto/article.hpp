#pragma once

#include <cstdint>
#include <string>

namespace blog::dto {

// One article for a page.
struct ArticleDTO {
  std::int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;  // the date in words, such as "5 марта 2021"
  std::string Text;
  std::string Image;
  std::string MetaKeywords;
  std::string MetaDescription;
};

// One entry of an article list.
struct ArticlePreviewDTO {
  std::int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;
  std::string PreviewText;
  std::string Image;
  std::string ReadingTime;  // "7 минут чтения" with READING_TIME, else empty
};

}  // namespace blog::dto
