/*
 * Lets pages of any origin read the answers: the layer adds its headers and runs the rest of the
 * walk, except for OPTIONS, which it answers itself with 204. CorsHeadCheck tests for the same
 * method, so the two must change together.
 */
#include "internal/platform/http/layers.hpp"

namespace platform::http {

Handler Cors() {
  return [](Context& ctx) -> platform::Error {
    Response& res = ctx.Res();
    if (ctx.Method() != "OPTIONS") {
      res.SetHeader("Access-Control-Allow-Origin", "*");
      res.AddHeader("Vary", "Origin");
      return ctx.Next();
    }
    res.AddHeader("Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
    res.SetHeader("Access-Control-Allow-Origin", "*");
    res.SetHeader("Access-Control-Allow-Methods", "GET,POST,HEAD,PUT,DELETE,PATCH");
    // Echoes the header names asked for, which is why Vary lists that request field.
    if (std::string_view asked = ctx.Header("Access-Control-Request-Headers"); !asked.empty()) {
      res.SetHeader("Access-Control-Allow-Headers", asked);
    }
    res.SetStatus(204);
    return {};
  };
}

HeadCheck CorsHeadCheck() {
  return [](const Context& ctx) {
    return ctx.Method() == "OPTIONS" ? HeadVerdict::kMayAnswer : HeadVerdict::kPasses;
  };
}

}  // namespace platform::http
