#pragma once

#include <cstdint>
#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/value/value.hpp"

namespace blog::handler {

// The series block of an article page: the series, the article's part among the parts readers
// see now ("часть K из N"), every part and the previous and next one; null when the article is
// in no series or is not one of those parts.
platform::Result<platform::Value> SeriesBlock(const IServiceProvider& sp,
                                              const platform::Context& ctx, std::int64_t articleID);

// A series' own page (/series/<slug>): its parts readers see now, in order (its feed is with the
// others, SeriesFeedHandler).
platform::http::Handler SeriesHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler
