#pragma once

#include <string>

#include "internal/platform/metrics/sampler.hpp"

namespace platform::metrics {

// The sample as a JSON object: "pid" with "cpu", "ram" and "conns" of the process, "os" with
// "cpu", "ram", "total_ram", "load_avg" and "conns" of the host.
std::string SampleJson(const Sample& s);

}  // namespace platform::metrics
