/*
 * Builds the HTTP application's settings from the service container. EngineViews adapts the
 * template engine to the interface pages are rendered through, so a handler's Render call ends in
 * the engine. Calling AppConfig again creates another engine and loads the templates anew.
 */
#include "internal/server/app_config.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/compress/encoding.hpp"
#include "internal/server/engine.hpp"
#include "internal/server/error_handler.hpp"
#include "internal/server/header_fields.hpp"

namespace blog::server {

namespace {

namespace http = platform::http;

// The template engine as the application's views.
class EngineViews final : public http::Views {
 public:
  explicit EngineViews(std::shared_ptr<const platform::tmpl::Engine> engine)
      : engine_(std::move(engine)) {}

  platform::Error Render(std::string& out, std::string_view name, const platform::Value& data,
                         std::string_view layout) const override {
    return engine_->Render(out, name, data, layout);
  }

 private:
  std::shared_ptr<const platform::tmpl::Engine> engine_;
};

}  // namespace

http::Config AppConfig(const std::shared_ptr<const IServiceProvider>& sp) {
  // The engine's functions keep a reference to this environment, so the container must outlive the
  // views.
  const IEnv& env = sp->GetEnvService();
  // A compression setting that does not parse becomes an empty list, so no encoding is offered.
  return http::Config{
      .views = std::make_shared<EngineViews>(initEngine(env)),
      .errorHandler = initErrorHandler(sp),
      .responseHeaders = HeaderFields({{"X-Content-Type-Options", "nosniff"},
                                       {"Referrer-Policy", "strict-origin-when-cross-origin"}}),
      // Checked when the configuration was read.
      .compression = platform::compress::ParseOffer(env.GetCompression())
                         .value_or(std::vector<platform::compress::Encoding>{}),
      .trustedProxy = env.GetTrustedProxy(),
  };
}

}  // namespace blog::server
