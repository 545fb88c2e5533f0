/*
 * Runs the access log and the metrics listener beside the main server. Start checks the settings,
 * opens the log and then binds the listener, so a caller gets a complete object or an error. The
 * main server reports exchanges through Observer to Record, which feeds the request counters and
 * the log. A request for /metrics gathers those counters, the log's totals, the given sources and
 * the process figures into one text.
 */
#include "internal/server/operations/operations.hpp"

#include "internal/platform/accesslog/combined.hpp"
#include "internal/platform/http/client_address.hpp"
#include "internal/platform/http/ip_address.hpp"
#include "internal/platform/prometheus/process.hpp"
#include "internal/platform/text/integer.hpp"

namespace blog::server::operations {

namespace http = platform::http;
namespace prometheus = platform::prometheus;

namespace {

// A listener for scrapers: a handful of connections on one event loop is plenty. A scraper
// sends its request at once, so a head still unfinished after a few seconds is no scraper's,
// and its slot is freed well before the next scrape.
http::ServerOptions MetricsServerOptions(const Settings& settings) {
  http::ServerOptions options;
  options.maxConnections = 64;
  options.ioThreads = 1;
  options.timeLimits.head = settings.metricsHeadLimit;
  return options;
}

void WriteBuildInfo(prometheus::Exposition& out) {
  out.Family("blog_build_info", "gauge", "The running build; always 1.");
  out.Sample("blog_build_info", {{"version", BLOG_VERSION}, {"compiler", __VERSION__}}, 1);
}

}  // namespace

platform::Error CheckSettings(const Settings& settings) {
  if (!settings.metricsAddress.empty()) {
    // The last colon separates the port, so "[::1]:9100" yields "9100" despite the colons in the
    // host. The host itself is not examined here: ":9100" passes, while "localhost" is refused for
    // want of a colon.
    const std::size_t colon = settings.metricsAddress.rfind(':');
    if (colon == std::string::npos ||
        !platform::text::ParsePort(std::string_view(settings.metricsAddress).substr(colon + 1))) {
      return platform::Error("METRICS_ADDR: want host:port with a port from 1 to 65535, got \"" +
                             settings.metricsAddress + "\"");
    }
  }
  if (!settings.trustedProxy.empty() && !http::IsIpAddress(settings.trustedProxy)) {
    return platform::Error("TRUSTED_PROXY: want an IP address, got \"" + settings.trustedProxy +
                           "\"");
  }
  return {};
}

platform::Result<std::unique_ptr<Operations>> Operations::Start(
    Settings settings, std::vector<MetricsSource> sources) {
  // Checked before anything is opened, so a malformed setting leaves no log file or listener
  // behind.
  if (auto err = CheckSettings(settings)) return platform::Fail(std::move(err));
  auto ops = std::make_unique<Operations>(Key{}, std::move(settings), std::move(sources));
  if (!ops->settings_.accessLog.empty()) {
    auto log = platform::accesslog::AccessLog::Open(ops->settings_.accessLog);
    if (!log) return platform::Fail(platform::Error("ACCESS_LOG: " + log.error().Text()));
    ops->log_ = std::move(*log);
  }
  if (!ops->settings_.metricsAddress.empty()) {
    // The object lives on the heap, so this address stays valid when the unique_ptr is moved to
    // the caller.
    Operations* self = ops.get();
    ops->metricsApp_.Endpoint(http::kGetHead, "/metrics", [self](http::Context& ctx) {
      ctx.Res().SetHeader("Content-Type", prometheus::Exposition::kContentType);
      ctx.Res().SetBody(self->MetricsPage());
      return platform::Error{};
    });
    // Comes after the log is opened and the route is added: requests can arrive as soon as the
    // listener runs, and MetricsPage reads log_.
    auto server = http::Server::Start(ops->metricsApp_, ops->settings_.metricsAddress,
                                      MetricsServerOptions(ops->settings_));
    if (!server) return platform::Fail(platform::Error("METRICS_ADDR: " + server.error().Text()));
    ops->metricsServer_ = std::move(*server);
  }
  return ops;
}

// Public so that make_unique can call it, while the private Key type, which outside code cannot
// name, points callers to Start.
Operations::Operations(Key, Settings settings, std::vector<MetricsSource> sources)
    : settings_(std::move(settings)), sources_(std::move(sources)), metricsApp_(http::Config{}) {}

// The listener goes first: its handler reads this object.
Operations::~Operations() { metricsServer_.reset(); }

// The observer holds a bare pointer to this object, so the main server must stop reporting before
// the object is destroyed. With neither log nor listener it is an empty function, which spares the
// work per request.
http::ExchangeObserver Operations::Observer() {
  if (!log_ && !metricsServer_) return {};
  return [this](const http::Exchange& exchange) { Record(exchange); };
}

void Operations::Record(const http::Exchange& exchange) {
  // The counters are kept only while a listener can show them; the log does not depend on that.
  if (metricsServer_) requests_.Observe(exchange);
  if (!log_) return;
  const http::Request& request = exchange.request;
  // An empty method or target is written as "-", so the line keeps its usual number of fields.
  log_->Write(platform::accesslog::FormatCombined({
      .client = http::ClientAddress(exchange.peer, request.headers, settings_.trustedProxy),
      .received = exchange.received,
      .method = request.method.empty() ? "-" : std::string_view(request.method),
      .target = request.target.empty() ? "-" : std::string_view(request.target),
      .version = "HTTP/1.1",
      .status = exchange.response.Status(),
      .bytes = exchange.BodyBytes(),
      .referer = request.headers.Get("Referer"),
      .userAgent = request.headers.Get("User-Agent"),
      .took = exchange.took,
  }));
}

void Operations::RequestLogReopen() {
  if (log_) log_->RequestReopen();
}

// Tells whether there is a file that a rotation could replace: "-" means standard output, and an
// empty setting means no log.
bool Operations::LogsToFile() const { return log_ && settings_.accessLog != "-"; }

int Operations::MetricsPort() const { return metricsServer_ ? metricsServer_->Port() : 0; }

std::string Operations::MetricsPage() const {
  prometheus::Exposition out;
  WriteBuildInfo(out);
  requests_.Write(out);
  // With the access log off this family is left out, rather than shown as zero.
  if (log_) {
    out.Family("blog_access_log_lines_total", "counter",
               "Access log lines, by what became of them (dropped: the disk did not keep up).");
    out.Sample("blog_access_log_lines_total", {{"outcome", "written"}},
               static_cast<double>(log_->Written()));
    out.Sample("blog_access_log_lines_total", {{"outcome", "dropped"}},
               static_cast<double>(log_->Dropped()));
  }
  // The sources run again for each page, in the order given, on the listener's side; whatever they
  // refer to must live as long as this object.
  for (const MetricsSource& source : sources_) source(out);
  prometheus::WriteProcessMetrics(out);
  return out.Text();
}

}  // namespace blog::server::operations
