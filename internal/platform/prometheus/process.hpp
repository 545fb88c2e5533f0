#pragma once

#include "internal/platform/prometheus/exposition.hpp"

namespace platform::prometheus {

// The usual process families, read from /proc now: process_cpu_seconds_total,
// process_resident_memory_bytes, process_open_fds, process_max_fds, process_threads and
// process_start_time_seconds. A figure that cannot be read is left out.
void WriteProcessMetrics(Exposition& out);

}  // namespace platform::prometheus
