#pragma once

#include <cstdint>
#include <string>

#include "internal/models/article.hpp"
#include "internal/models/optional_text.hpp"

namespace blog::models {

// A series of articles, read in the order of their positions.
struct Series {
  std::int64_t ID = 0;
  std::string URL;
  std::string Title;
  OptionalText Description;
};

// Where an article stands in a series.
struct SeriesPlace {
  std::int64_t SeriesID = 0;
  std::int64_t Position = 0;
};

// One part of a series, as its lists show it.
struct SeriesPart {
  std::int64_t Position = 0;
  ArticlePreview Article;
};

}  // namespace blog::models
