#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "internal/models/series.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The series and the places of articles in them.
class ISeriesRepository {
 public:
  virtual ~ISeriesRepository() = default;
  // By title.
  virtual platform::Result<std::vector<models::Series>> GetAll(const platform::Context& ctx) = 0;
  // The no-rows error when there is none.
  virtual platform::Result<models::Series> GetByURL(const platform::Context& ctx,
                                                    std::string_view url) = 0;
  virtual platform::Result<models::Series> GetByID(const platform::Context& ctx,
                                                   std::int64_t id) = 0;
  virtual platform::Result<std::int64_t> Add(const platform::Context& ctx,
                                             const models::Series& series) = 0;
  // Its articles leave it.
  virtual platform::Error Delete(const platform::Context& ctx, std::int64_t id) = 0;

  virtual platform::Result<std::optional<models::SeriesPlace>> PlaceOf(const platform::Context& ctx,
                                                                       std::int64_t articleID) = 0;
  // Every article that has a place in a series, in no order.
  virtual platform::Result<std::vector<std::int64_t>> ArticlesInSeries(
      const platform::Context& ctx) = 0;
  // The article at that place, if any.
  virtual platform::Result<std::optional<std::int64_t>> ArticleAt(
      const platform::Context& ctx, const models::SeriesPlace& place) = 0;
  // Puts the article at `place`, or takes it out of its series.
  virtual platform::Error SetPlace(const platform::Context& ctx, std::int64_t articleID,
                                   const std::optional<models::SeriesPlace>& place) = 0;
  // The parts readers see now, in the order of their positions.
  virtual platform::Result<std::vector<models::SeriesPart>> PublicParts(
      const platform::Context& ctx, std::int64_t seriesID) = 0;
};

}  // namespace blog
