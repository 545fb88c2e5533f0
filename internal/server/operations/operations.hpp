#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/platform/accesslog/access_log.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/exchange.hpp"
#include "internal/platform/http/server.hpp"
#include "internal/platform/prometheus/exposition.hpp"
#include "internal/server/operations/request_metrics.hpp"

namespace blog::server::operations {

struct Settings {
  std::string metricsAddress;  // METRICS_ADDR: "host:port"; empty: no metrics listener
  std::string accessLog;       // ACCESS_LOG: a file, "-" for standard output; empty: no log
  std::string trustedProxy;    // TRUSTED_PROXY: the peer whose X-Forwarded-For is believed
  // How long the metrics listener waits for a whole request head; not configured (tests
  // shorten it).
  std::chrono::milliseconds metricsHeadLimit = std::chrono::seconds(5);
};

// Writes some families of the metrics page (the cache's, the pool's, the mailer's...).
using MetricsSource = std::function<void(platform::prometheus::Exposition&)>;

// What an operator watches, both off unless configured: the access log and a second listener
// that serves GET /metrics in the Prometheus text format, without authentication (give it a
// private address).
class Operations {
 public:
  // Opens the access log and binds the metrics address; a failure names the key at fault.
  static platform::Result<std::unique_ptr<Operations>> Start(Settings settings,
                                                             std::vector<MetricsSource> sources);
  ~Operations();

  // What the main server reports each answered request to; empty when nothing listens.
  platform::http::ExchangeObserver Observer();
  // Asks the access log to reopen its file after a rotation; safe in a signal handler.
  void RequestLogReopen();
  bool LogsToFile() const;
  // The metrics listener's port; 0 when there is none.
  int MetricsPort() const;

  // The metrics page as it reads now.
  std::string MetricsPage() const;

 private:
  struct Key {};

 public:
  Operations(Key, Settings settings, std::vector<MetricsSource> sources);

 private:
  void Record(const platform::http::Exchange& exchange);

  const Settings settings_;
  const std::vector<MetricsSource> sources_;
  std::unique_ptr<platform::accesslog::AccessLog> log_;
  RequestMetrics requests_;
  platform::http::App metricsApp_;
  std::unique_ptr<platform::http::Server> metricsServer_;
};

// The settings as the configuration file gives them, checked: a malformed METRICS_ADDR or
// TRUSTED_PROXY is an error naming the key.
platform::Error CheckSettings(const Settings& settings);

}  // namespace blog::server::operations
