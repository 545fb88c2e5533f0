/*
 * Makes the application from its settings, then registers the routes on it; neither step hands
 * back an error, so the Result returned here holds the app.
 */
#include "internal/server/server.hpp"

#include "internal/server/app_config.hpp"
#include "internal/server/routes.hpp"

namespace blog::server {

platform::Result<std::shared_ptr<platform::http::App>> Init(
    std::shared_ptr<const IServiceProvider> sp,
    const std::shared_ptr<platform::http::LoginGuard>& loginGuard,
    const std::shared_ptr<fediverse::Federation>& federation) {
  auto app = std::make_shared<platform::http::App>(AppConfig(sp));
  RegisterRoutes(*app, sp, loginGuard, federation);
  return app;
}

}  // namespace blog::server
