#include "internal/platform/http/app.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "internal/platform/http/match_path.hpp"
#include "internal/platform/http/server.hpp"
#include "internal/platform/text/ascii.hpp"
#include "internal/platform/text/integer.hpp"

namespace platform::http {

namespace {

void SetPlain(Response& res, int status, std::string_view body) {
  res.SetStatus(status);
  res.SetHeader("Content-Type", kTextPlain);
  res.SetBody(std::string(body));
}

}  // namespace

App::App(Config config) : config_(std::move(config)) {}

void App::Add(Methods methods, Route route) {
  routes_.push_back(std::move(route));
  for (int m = 0; m < kMethodCount; ++m) {
    if (methods & Bit(static_cast<Method>(m))) byMethod_[m].push_back(routes_.size() - 1);
  }
}

void App::Layer(Methods methods, std::string_view prefix, Handler handler) {
  Route route;
  route.layer = true;
  route.prefix = text::LowerAscii(prefix);
  route.handler = std::move(handler);
  Add(methods, std::move(route));
}

void App::Endpoint(Methods methods, std::string_view pattern, Handler handler) {
  std::string path = MatchPathOf(pattern);
  Route route;
  route.handler = std::move(handler);
  if (path != "/") {
    std::string_view rest = path;
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    for (;;) {
      std::size_t slash = rest.find('/');
      std::string_view text = rest.substr(0, slash);
      Segment seg;
      if (!text.empty() && text.front() == ':') {
        seg.param = true;
        text.remove_prefix(1);
        if (text.ends_with("<int>")) {
          seg.integer = true;
          text.remove_suffix(5);
        }
      }
      seg.text = std::string(text);
      route.segments.push_back(std::move(seg));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  Add(methods, std::move(route));
}

Group App::Group(std::string_view prefix) { return http::Group(*this, std::string(prefix)); }

void Group::Layer(Methods methods, Handler handler) {
  app_.Layer(methods, prefix_, std::move(handler));
}

void Group::Endpoint(Methods methods, std::string_view pattern, Handler handler) {
  app_.Endpoint(methods, prefix_ + std::string(pattern), std::move(handler));
}

bool App::MatchEndpoint(const Route& route, const Context& ctx, Params& params) {
  std::string_view path = ctx.matchPath_;
  if (path.empty() || path.front() != '/') return false;
  if (route.segments.empty()) return path == "/";
  params.clear();
  std::size_t at = 1;  // positions are shared by the raw and the matching path
  for (std::size_t i = 0; i < route.segments.size(); ++i) {
    if (at > path.size()) return false;
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view text = path.substr(at, end - at);
    const Segment& seg = route.segments[i];
    if (seg.param) {
      std::string_view raw = ctx.rawPath_.substr(at, end - at);
      if (text.empty() || (seg.integer && !text::ParseInt64(raw))) return false;
      params.emplace_back(seg.text, raw);
    } else if (text != seg.text) {
      return false;
    }
    at = end + 1;
  }
  return at == path.size() + 1;
}

platform::Error App::Walk(Context& ctx) const {
  const auto& list = byMethod_[static_cast<std::size_t>(*ctx.method_)];
  Params params;
  while (ctx.nextRoute_ < list.size()) {
    const Route& route = routes_[list[ctx.nextRoute_++]];
    if (route.layer) {
      if (route.prefix == "/" || ctx.matchPath_.starts_with(route.prefix)) {
        return route.handler(ctx);
      }
    } else if (MatchEndpoint(route, ctx, params)) {
      ctx.params_ = std::move(params);
      return route.handler(ctx);
    }
  }
  return NoEndpoint(ctx);
}

platform::Error App::NoEndpoint(Context& ctx) const {
  std::string allow;
  Params params;
  for (int m = 0; m < kMethodCount; ++m) {
    if (m == static_cast<int>(*ctx.method_)) continue;
    for (std::size_t index : byMethod_[m]) {
      const Route& route = routes_[index];
      if (!route.layer && MatchEndpoint(route, ctx, params)) {
        if (!allow.empty()) allow += ", ";
        allow += MethodName(static_cast<Method>(m));
        break;
      }
    }
  }
  if (allow.empty()) return platform::Error::Status(404, "Not Found");
  ctx.response_.SetHeader("Allow", allow);
  return platform::Error::Status(405, "Method Not Allowed");
}

void App::HandleError(Context& ctx, const platform::Error& error) const {
  Response& res = ctx.response_;
  if (!config_.errorHandler) {
    std::string_view text = error.Text();
    SetPlain(res, error.StatusCode().value_or(500), text.empty() ? "Internal Server Error" : text);
    return;
  }
  platform::Error failed;
  try {
    failed = config_.errorHandler(ctx, error);
  } catch (...) {
    failed = platform::Error("error handler threw");
  }
  if (failed) {
    res.SetStatus(500);
    if (res.ContentLength() == 0) SetPlain(res, 500, "Internal Server Error");
  }
}

Response App::Serve(const Request& request) const {
  Context ctx(*this, request);
  if (!ctx.method_) {
    SetPlain(ctx.response_, 400, "Invalid http method");
    return std::move(ctx.response_);
  }
  platform::Error error;
  try {
    error = Walk(ctx);
  } catch (...) {
    // Only the layers in front of the recovery layer get here; answer without the error
    // handler, which may be what threw.
    ctx.response_.Reset();
    SetPlain(ctx.response_, 500, "Internal Server Error");
    return std::move(ctx.response_);
  }
  if (error) HandleError(ctx, error);
  return std::move(ctx.response_);
}

Response App::ServeUnreadable(const Request& partial, const platform::Error& error) const {
  Context ctx(*this, partial);
  HandleError(ctx, error);
  return std::move(ctx.response_);
}

platform::Error App::Listen(std::string_view address) const {
  auto server = Server::Start(*this, address);
  if (!server) return server.error();
  (*server)->Wait();
  return platform::Error("http: server stopped");
}

}  // namespace platform::http
