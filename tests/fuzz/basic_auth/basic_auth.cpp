// The Authorization header of a request to the administration area, checked by the basic
// authentication layer in front of an endpoint.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal/platform/http/app.hpp"
#include "internal/platform/http/layers.hpp"
#include "internal/platform/password/credentials.hpp"

namespace {

const platform::http::App& AdminApp() {
  static const platform::http::App app = [] {
    platform::http::App a(platform::http::Config{});
    auto admin = a.Group("/admin");
    admin.Layer(
        platform::http::kAllMethods,
        platform::http::BasicAuth(platform::password::PlainCredentials("admin", "pa:ss"),
                                  std::make_shared<platform::http::LoginGuard>(
                                      // Every input is checked: none blocks or waits.
                                      platform::http::LoginLimits{.failuresToBlock = INT_MAX,
                                                                  .ceilingFailures = INT_MAX})));
    admin.Endpoint(platform::http::kAllMethods, "/",
                   [](platform::http::Context&) -> platform::Error { return {}; });
    return a;
  }();
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::http::Request request;
  request.method = "GET";
  request.target = "/admin/";
  request.headers.Add("Authorization", std::string(reinterpret_cast<const char*>(data), size));
  const platform::http::Response response = AdminApp().Serve(request);
  if (response.Status() != 200 && response.Status() != 401) std::abort();
  return 0;
}
