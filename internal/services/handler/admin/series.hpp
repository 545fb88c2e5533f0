#pragma once

#include "internal/platform/http/app.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::handler::admin {

// The series page of the administration area: the list, a form that adds one (POST), and the
// removal of one (its articles leave it).
platform::http::Handler SeriesHandler(const writes::SeriesServices& services);
platform::http::Handler DeleteSeriesHandler(const writes::SeriesServices& services);

}  // namespace blog::handler::admin
