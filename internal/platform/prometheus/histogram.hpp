#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "internal/platform/prometheus/exposition.hpp"

namespace platform::prometheus {

// A latency histogram in seconds over fixed buckets, safe to observe from any thread.
class Histogram {
 public:
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    2.5};

  void Observe(double seconds);
  // The family's samples: NAME_bucket{le=...} (cumulative), NAME_sum and NAME_count.
  void Write(Exposition& out, std::string_view name, std::initializer_list<Label> labels) const;

 private:
  std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> counts_{};  // the last is +Inf
  std::atomic<std::uint64_t> sumNanos_{0};
};

}  // namespace platform::prometheus
