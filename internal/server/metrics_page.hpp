#pragma once

#include "internal/platform/http/app.hpp"

namespace blog::server {

// The administrator's live metrics page (GET): the latest process and host figures as JSON for
// "Accept: application/json", otherwise the page "admin/metrics" that charts them; HEAD is
// refused with 405. Creating it starts the background sampler (every 3 seconds).
platform::http::Handler MetricsPage();

}  // namespace blog::server
