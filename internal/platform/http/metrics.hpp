#pragma once

#include "internal/platform/http/app.hpp"

namespace platform::http {

// The live process-metrics endpoint (GET): JSON figures for "Accept: application/json", an
// HTML page with live charts otherwise; HEAD is refused with 405. Creating it starts a
// background sampler of /proc that refreshes every 3 seconds.
Handler Metrics();

}  // namespace platform::http
