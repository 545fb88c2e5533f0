#pragma once

#include <string_view>

namespace platform::http {

// The live-charts page of the metrics endpoint, script included.
extern const std::string_view kMetricsPage;

}  // namespace platform::http
