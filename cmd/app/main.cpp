#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "internal/platform/http/server.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/platform/shutdown/shutdown.hpp"
#include "internal/server/admin_login.hpp"
#include "internal/server/health.hpp"
#include "internal/server/operations/admin_logins.hpp"
#include "internal/server/operations/operations.hpp"
#include "internal/server/operations/sources.hpp"
#include "internal/server/server.hpp"
#include "internal/service_provider/service_provider.hpp"
#include "internal/services/pictures/background.hpp"
#include "internal/services/fediverse/federation.hpp"
#include "internal/services/reading/background.hpp"
#include "internal/services/search/background.hpp"

namespace {

// After SIGTERM or SIGINT the process ends within this, whatever still runs.
constexpr auto kShutdownLimit = std::chrono::seconds(10);
// The drain: readiness fails this long before the server stops accepting.
constexpr auto kDrainTime = std::chrono::seconds(2);
// Counted from the signal, the drain included: the requests already read are answered by
// then; then pending failure mails get up to kMailLimit of what is left, less a margin for
// the exit itself.
constexpr auto kAnswerLimit = std::chrono::seconds(7);
constexpr auto kMailLimit = std::chrono::milliseconds(5000);
constexpr auto kExitMargin = std::chrono::milliseconds(500);

blog::server::operations::Operations* reopenOnHangUp = nullptr;

// Only a flag is set here; the log's own thread reopens the file.
void OnHangUp(int) { reopenOnHangUp->RequestLogReopen(); }

}  // namespace

int main(int argc, char* argv[]) {
  auto sp = blog::service_provider::Init(argc, argv);
  if (!sp) platform::log::Fatal(sp.error().Text());
  const blog::IEnv& env = (*sp)->GetEnvService();
  if (auto warning = blog::server::WeakAdminPasswordWarning(env)) platform::log::Print(*warning);

  auto federation = blog::fediverse::Federation::Start(**sp);
  if (!federation) platform::log::Fatal("ACTIVITYPUB: " + federation.error().Text());

  const auto loginGuard = blog::server::operations::AdminLoginGuard();
  auto app = blog::server::Init(*sp, loginGuard, *federation);
  if (!app) platform::log::Fatal(app.error().Text());

  auto sources = blog::server::operations::ServiceSources(**sp);
  sources.push_back(blog::server::operations::AdminLoginSource(loginGuard));
  if (*federation) {
    sources.push_back(
        [f = *federation](platform::prometheus::Exposition& out) { f->WriteMetrics(out); });
  }
  auto ops = blog::server::operations::Operations::Start({.metricsAddress = env.GetMetricsAddr(),
                                                          .accessLog = env.GetAccessLog(),
                                                          .trustedProxy = env.GetTrustedProxy()},
                                                         std::move(sources));
  if (!ops) platform::log::Fatal(ops.error().Text());
  // Without a log file, SIGHUP keeps its usual effect.
  if ((*ops)->LogsToFile()) {
    reopenOnHangUp = ops->get();
    std::signal(SIGHUP, OnHangUp);
  }

  platform::http::ServerOptions options;
  options.observer = (*ops)->Observer();
  const std::string address = ":" + env.GetAppPort();
  platform::shutdown::StopSignal stop;
  auto server = platform::http::Server::Start(**app, address, options);
  if (!server) platform::log::Fatal(server.error().Text());
  std::jthread indexing = blog::search::IndexMissingInBackground(*sp);
  std::jthread reading;
  if (env.IsReadingTimeEnabled()) reading = blog::reading::FillMissingInBackground(*sp);
  std::jthread keeping = blog::search::KeepIndexInBackground(*sp);
  std::jthread pictures = blog::pictures::ProcessStoredInBackground(*sp);

  const std::string signal = platform::shutdown::SignalName(stop.Wait());
  const auto asked = std::chrono::steady_clock::now();
  platform::shutdown::ExitIfStillRunningAfter(
      kShutdownLimit, "shutdown on " + signal + ": not done within 10 s, exiting anyway");
  // Readiness answers 503 for a while before accepting stops, so that a balancer moves away
  // first; requests keep being served meanwhile.
  blog::server::BeginDrain();
  std::this_thread::sleep_for(kDrainTime);
  (*server)->Shutdown(asked + kAnswerLimit);
  server->reset();
  indexing.request_stop();  // it stops between two batches
  indexing.join();
  keeping.request_stop();  // between two batches of a rebuild, or at once while it waits
  keeping.join();
  pictures.request_stop();  // it stops between two pictures
  pictures.join();
  // Once the server answers no more, pending failure mails go, within what is left.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      asked + kShutdownLimit - kExitMargin - std::chrono::steady_clock::now());
  (*sp)->GetFailureMailer().Drain(std::clamp(left, std::chrono::milliseconds(0), kMailLimit));
  platform::log::Print("shutdown on " + signal + ": stopped");
  return 0;
}
