/*
 * Serves the administrator's metrics at one address, as JSON for the script or as the HTML page,
 * with a sampler supplying the figures.
 */
#include "internal/server/metrics_page.hpp"

#include <memory>

#include "internal/platform/metrics/json.hpp"
#include "internal/platform/metrics/sampler.hpp"

namespace blog::server {

platform::http::Handler MetricsPage() {
  // Created once and shared by copies of the handler, so requests read one sampler instead of
  // starting their own.
  auto sampler = std::make_shared<platform::metrics::Sampler>();
  return [sampler](platform::http::Context& ctx) -> platform::Error {
    if (ctx.Method() == "HEAD") return platform::Error::Status(405, "Method Not Allowed");
    if (ctx.Header("Accept") == "application/json") {
      ctx.Res().SetHeader("Content-Type", "application/json");
      ctx.Res().SetBody(platform::metrics::SampleJson(sampler->Latest()));
      return {};
    }
    return ctx.Render("admin/metrics", platform::Value::Map{}, "admin/_metrics_layout");
  };
}

}  // namespace blog::server
