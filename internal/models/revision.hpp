#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/models/article.hpp"
#include "internal/models/optional_text.hpp"
#include "internal/models/series.hpp"

namespace blog::models {

// An article as it was before one of its saves.
struct Revision {
  std::int64_t ID = 0;
  std::string SavedAt;     // YYYY-MM-DD HH:MM:SS: when the save that replaced it was made
  models::Article Stored;  // its ID is the article's
  OptionalText Markdown;
  std::vector<std::int64_t> TagIDs;
  std::optional<SeriesPlace> Place;  // its place in a series then
};

// The part of a revision that a list shows.
struct RevisionSummary {
  std::int64_t ID = 0;
  std::string SavedAt;
  std::string Title;
};

}  // namespace blog::models
