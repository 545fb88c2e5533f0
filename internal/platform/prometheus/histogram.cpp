/*
 * Counts each observation in one bucket and adds the buckets up only when writing, so Observe
 * needs no lock.
 */
#include "internal/platform/prometheus/histogram.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

namespace platform::prometheus {

void Histogram::Observe(double seconds) {
  // A negative value must not reach the unsigned conversion below.
  seconds = std::max(seconds, 0.0);
  // Finds the first bound not below the value, so bounds are inclusive: 0.003 and 0.005 both go to
  // index 3, and 3 goes to index 12, the +Inf bucket.
  const auto bucket =
      std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin();
  counts_[static_cast<std::size_t>(bucket)].fetch_add(1, std::memory_order_relaxed);
  sumNanos_.fetch_add(static_cast<std::uint64_t>(seconds * 1e9), std::memory_order_relaxed);
}

void Histogram::Write(Exposition& out, std::string_view name,
                      std::initializer_list<Label> labels) const {
  const std::string bucketName = std::string(name) + "_bucket";
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i <= kBuckets.size(); ++i) {
    cumulative += counts_[i].load(std::memory_order_relaxed);
    char bound[32] = "+Inf";
    if (i < kBuckets.size()) std::snprintf(bound, sizeof bound, "%g", kBuckets[i]);
    const Label le{"le", bound};
    out.LabelledSample(bucketName, labels, &le, static_cast<double>(cumulative));
  }
  out.Sample(std::string(name) + "_sum", labels,
             static_cast<double>(sumNanos_.load(std::memory_order_relaxed)) / 1e9);
  // Reuses the running total, so the count equals the +Inf bucket even while other threads
  // observe.
  out.Sample(std::string(name) + "_count", labels, static_cast<double>(cumulative));
}

}  // namespace platform::prometheus
