#pragma once

#include "internal/platform/http/exchange.hpp"
#include "internal/platform/prometheus/exposition.hpp"
#include "internal/platform/prometheus/histogram.hpp"
#include "internal/platform/prometheus/labelled_counters.hpp"

namespace blog::server::operations {

// Requests counted by the route that answered them (its pattern, never the raw path, so the
// series stay few), method and status class, and one latency histogram.
class RequestMetrics {
 public:
  void Observe(const platform::http::Exchange& exchange);
  void Write(platform::prometheus::Exposition& out) const;

 private:
  platform::prometheus::LabelledCounters<3> requests_;
  platform::prometheus::Histogram latency_;
};

}  // namespace blog::server::operations
