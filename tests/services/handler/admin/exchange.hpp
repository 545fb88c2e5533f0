#pragma once

#include <string>
#include <string_view>

#include "internal/platform/http/app.hpp"
#include "internal/platform/http/context.hpp"
#include "internal/platform/http/views.hpp"

namespace blog::handler::admin {

// What a handler made of one request: its error, the redirect it answered with, or the
// template it rendered and that template's data.
struct Served {
  platform::Error error;
  std::string location;
  std::string view;
  platform::Value data;

  // The message the rendered form shows next to the field; "" when none.
  std::string Message(std::string_view field) const {
    const platform::Value* errors = data.Find("errors");
    const platform::Value* message = errors ? errors->Find(field) : nullptr;
    return message ? message->AsString() : "";
  }
};

// Runs the handler on one request with a form-encoded body, as routed with that id.
inline Served Serve(const platform::http::Handler& handler, std::string method,
                    std::string body = {}, std::string id = {}) {
  struct Views : platform::http::Views {
    mutable Served* served;
    platform::Error Render(std::string& out, std::string_view name, const platform::Value& data,
                           std::string_view) const override {
      served->view = name;
      served->data = data;
      out = "page";
      return {};
    }
  };
  struct Route : platform::http::RouteWalk {
    std::string id;
    platform::Error Next(platform::http::Context&) override { return {}; }
    std::string_view Param(std::string_view name) const override {
      return name == "id" ? std::string_view(id) : std::string_view();
    }
  };
  Served served;
  platform::http::Request request{
      .method = std::move(method), .target = "/admin", .headers = {}, .body = std::move(body)};
  request.headers.Set("Content-Type", "application/x-www-form-urlencoded");
  Views views;
  views.served = &served;
  Route route;
  route.id = std::move(id);
  platform::http::Context c(request, &views, route);
  served.error = handler(c);
  if (c.Res().Status() == 302) served.location = c.Res().Header("Location");
  return served;
}

}  // namespace blog::handler::admin
