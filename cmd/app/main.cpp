#include <csignal>
#include <string>

#include "internal/platform/http/server.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/server/operations/operations.hpp"
#include "internal/server/operations/sources.hpp"
#include "internal/server/server.hpp"
#include "internal/service_provider/service_provider.hpp"

namespace {

blog::server::operations::Operations* reopenOnHangUp = nullptr;

// Only a flag is set here; the log's own thread reopens the file.
void OnHangUp(int) { reopenOnHangUp->RequestLogReopen(); }

}  // namespace

int main(int argc, char* argv[]) {
  auto sp = blog::service_provider::Init(argc, argv);
  if (!sp) platform::log::Fatal(sp.error().Text());
  const blog::IEnv& env = (*sp)->GetEnvService();

  auto app = blog::server::Init(*sp);
  if (!app) platform::log::Fatal(app.error().Text());

  auto ops =
      blog::server::operations::Operations::Start({.metricsAddress = env.GetMetricsAddr(),
                                                   .accessLog = env.GetAccessLog(),
                                                   .trustedProxy = env.GetTrustedProxy()},
                                                  blog::server::operations::ServiceSources(**sp));
  if (!ops) platform::log::Fatal(ops.error().Text());
  // Without a log file, SIGHUP keeps its usual effect.
  if ((*ops)->LogsToFile()) {
    reopenOnHangUp = ops->get();
    std::signal(SIGHUP, OnHangUp);
  }

  platform::http::ServerOptions options;
  options.observer = (*ops)->Observer();
  const std::string address = ":" + env.GetAppPort();
  auto server = platform::http::Server::Start(**app, address, options);
  if (!server) platform::log::Fatal(server.error().Text());
  (*server)->Wait();
  platform::log::Fatal("http: server stopped");
}
