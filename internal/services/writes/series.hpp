#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "internal/models/series.hpp"
#include "internal/services/writes/messages.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::writes {

// A series as its admin form posts it.
struct SeriesForm {
  std::string Title;
  std::string URL;
  std::string Description;
};

// The series form's fields are required (the description is not) and at most 255 characters;
// a URL another series has is a message too. Saved with its journal row in one transaction.
platform::Result<Messages> AddSeries(const SeriesServices& services, const platform::Context& ctx,
                                     const Actor& actor, const SeriesForm& form);

// Its articles leave it.
platform::Error DeleteSeries(const SeriesServices& services, const platform::Context& ctx,
                             const Actor& actor, std::int64_t id);

// An article's series as its form posts it: the series id ("" or "0" for none) and the part's
// number.
struct SeriesChoice {
  std::string series;
  std::string position;
};

// The highest part number.
inline constexpr std::int64_t kMaxSeriesPosition = 1000;

// The place that `choice` names, none for no series, or the messages of the form: a number
// that is no whole number from 1 to kMaxSeriesPosition, an unknown series, or a place another
// article (not `ownID`) holds.
platform::Result<std::optional<models::SeriesPlace>> ChosenPlace(ISeriesRepository& series,
                                                                 const platform::Context& ctx,
                                                                 const SeriesChoice& choice,
                                                                 std::optional<std::int64_t> ownID,
                                                                 Messages& messages);

}  // namespace blog::writes
