#include <string>

#include "internal/platform/http/server.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/server/server.hpp"
#include "internal/service_provider/service_provider.hpp"

int main(int argc, char* argv[]) {
  auto sp = blog::service_provider::Init(argc, argv);
  if (!sp) platform::log::Fatal(sp.error().Text());

  auto app = blog::server::Init(*sp);
  if (!app) platform::log::Fatal(app.error().Text());

  const std::string address = ":" + (*sp)->GetEnvService().GetAppPort();
  auto server = platform::http::Server::Start(**app, address);
  if (!server) platform::log::Fatal(server.error().Text());
  (*server)->Wait();
  platform::log::Fatal("http: server stopped");
}
