/*
 * Answers with the latest figures of one shared sampler as JSON, or with the fixed charts page,
 * depending on the Accept header.
 */
#include "internal/platform/http/metrics.hpp"

#include <nlohmann/json.hpp>

#include "internal/platform/http/metrics_page.hpp"
#include "internal/platform/http/metrics_sampler.hpp"

namespace platform::http {

namespace {

std::string MetricsJson(const MetricsSample& s) {
  nlohmann::json body = {
      {"pid", {{"cpu", s.processCpu}, {"ram", s.processRam}, {"conns", s.processConns}}},
      {"os",
       {{"cpu", s.hostCpu},
        {"ram", s.hostRam},
        {"total_ram", s.hostTotalRam},
        {"load_avg", s.loadAvg},
        {"conns", s.hostConns}}},
  };
  return body.dump();
}

}  // namespace

Handler Metrics() {
  // Copies of the handler share this one sampler, which lives until the last of them is gone.
  auto sampler = std::make_shared<MetricsSampler>();
  return [sampler](Context& ctx) -> platform::Error {
    if (ctx.Method() == "HEAD") return platform::Error::Status(405, "Method Not Allowed");
    Response& res = ctx.Res();
    // Only this exact value selects JSON; a list such as "application/json, text/html" gets the
    // page.
    if (ctx.Header("Accept") == "application/json") {
      res.SetHeader("Content-Type", "application/json");
      res.SetBody(MetricsJson(sampler->Latest()));
      return {};
    }
    res.SetHeader("Content-Type", kTextHtml);
    res.SetBody(std::string(kMetricsPage));
    return {};
  };
}

}  // namespace platform::http
