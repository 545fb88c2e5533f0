/*
 * Turns each answered exchange into metrics and prints them in the Prometheus text format. Observe
 * adds one to a counter keyed by route, method and status class and feeds the time taken into a
 * latency histogram; Write later reads both back. The position of a label in Observe's key is what
 * Write relies on when it names the labels.
 */
#include "internal/server/operations/request_metrics.hpp"

#include <chrono>

#include "internal/platform/http/method.hpp"

namespace blog::server::operations {

namespace {

constexpr std::string_view kClasses[] = {"1xx", "2xx", "3xx", "4xx", "5xx"};

std::string_view StatusClass(int status) {
  // The range check also keeps the index below inside the five-element table.
  if (status < 100 || status > 599) return "5xx";
  // Status 404 gives 404 / 100 - 1 = 3, which is "4xx".
  return kClasses[status / 100 - 1];
}

// A method outside the nine would make a series of its own for any text a client sends.
std::string_view MethodLabel(std::string_view method) {
  return platform::http::ParseMethod(method) ? method : "other";
}

}  // namespace

void RequestMetrics::Observe(const platform::http::Exchange& exchange) {
  // An exchange with no route pattern is counted under "none", so the label is not left blank.
  const std::string_view route = exchange.response.Route();
  requests_.Add({route.empty() ? "none" : route, MethodLabel(exchange.request.method),
                 StatusClass(exchange.response.Status())});
  // Converted to fractional seconds, the unit the metric's name promises: 250 ms is observed as
  // 0.25.
  latency_.Observe(std::chrono::duration<double>(exchange.took).count());
}

void RequestMetrics::Write(platform::prometheus::Exposition& out) const {
  out.Family("blog_http_requests_total", "counter",
             "Requests answered, by route pattern, method and status class.");
  requests_.ForEach([&](const auto& labels, std::uint64_t count) {
    out.Sample("blog_http_requests_total",
               {{"route", labels[0]}, {"method", labels[1]}, {"code", labels[2]}},
               static_cast<double>(count));
  });
  out.Family("blog_http_request_duration_seconds", "histogram",
             "Time from a request read whole to its answer built.");
  latency_.Write(out, "blog_http_request_duration_seconds", {});
}

}  // namespace blog::server::operations
