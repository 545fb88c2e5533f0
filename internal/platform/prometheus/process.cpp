/*
 * Gathers the process's own figures anew at each call and appends them to the page. CPU time,
 * memory and threads all hang on one stat line; the start time needs the boot time as well. The
 * descriptor count and its limit come from sources of their own, so each can drop out without the
 * rest.
 */
#include "internal/platform/prometheus/process.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/procstat/procstat.hpp"

namespace platform::prometheus {

namespace {

std::optional<double> BootTime() {
  std::ifstream in("/proc/stat");
  for (std::string key; in >> key;) {
    if (key == "btime") {
      double seconds = 0;
      if (in >> seconds) return seconds;
      return std::nullopt;
    }
    // Drops the rest of the line, so that the next word read is again the first of its line and
    // can be compared as a key.
    in.ignore(1 << 20, '\n');
  }
  return std::nullopt;
}

std::optional<double> OpenDescriptors() {
  std::error_code ec;
  double count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    ++count;
  }
  if (ec) return std::nullopt;
  return count - 1;  // the directory handle of this very walk
}

void Gauge(Exposition& out, std::string_view name, std::string_view type, std::string_view help,
           double value) {
  out.Family(name, type, help);
  out.Sample(name, value);
}

}  // namespace

void WriteProcessMetrics(Exposition& out) {
  const std::vector<std::string> stat = procstat::ReadSelf();
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
  // Field 24 is the highest one used below, so a short or missing line skips the whole block.
  if (stat.size() > 24) {
    const double cpu = (std::stod(stat[14]) + std::stod(stat[15])) / ticks;
    Gauge(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent in seconds.",
          cpu);
    Gauge(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.",
          std::stod(stat[24]) * page);
    Gauge(out, "process_threads", "gauge", "Threads of the process.", std::stod(stat[20]));
    // Field 22 counts ticks from boot to the start of the process: at 100 ticks a second, a btime
    // of 1000 and 500 ticks give 1005.
    if (auto boot = BootTime()) {
      Gauge(out, "process_start_time_seconds", "gauge",
            "Start time of the process since the epoch in seconds.",
            *boot + std::stod(stat[22]) / ticks);
    }
  }
  if (auto fds = OpenDescriptors()) {
    Gauge(out, "process_open_fds", "gauge", "Open file descriptors.", *fds);
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    Gauge(out, "process_max_fds", "gauge", "Most file descriptors the process may open.",
          static_cast<double>(limit.rlim_cur));
  }
}

}  // namespace platform::prometheus
