/*
 * Keeps an application's routes and answers requests with them. Add stores a route once and lists
 * its index under each of its methods, so routes are tried in the order they were registered.
 * Serve gives the Context a Walk, whose Next runs the first route that matches; a layer reaches
 * the routes behind it through another call to Next. An error that comes back goes to HandleError,
 * and Finished completes the response on each way out.
 */
#include "internal/platform/http/app.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "internal/platform/http/compress_response.hpp"
#include "internal/platform/http/match_path.hpp"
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
  Layer(methods, prefix, std::move(handler), HeadCheck());
}

void App::Layer(Methods methods, std::string_view prefix, Handler handler, HeadCheck check) {
  Route route;
  route.layer = true;
  // The lower-case form is what LayerMatches compares; the name keeps the spelling given.
  route.prefix = text::LowerAscii(prefix);
  route.name = std::string(prefix) + "*";
  route.handler = std::move(handler);
  route.headCheck = std::move(check);
  Add(methods, std::move(route));
}

std::vector<App::Segment> App::ParsePattern(std::string_view pattern) {
  // The pattern goes through the same function as the paths in LargeBody and LargeBodyLimit.
  // "/posts/:id<int>" gives the fixed segment "posts" and the integer parameter "id", while "/"
  // gives no segments, which MatchEndpoint takes to mean the root alone.
  std::string path = MatchPathOf(pattern);
  std::vector<Segment> segments;
  if (path == "/") return segments;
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
    segments.push_back(std::move(seg));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return segments;
}

void App::Endpoint(Methods methods, std::string_view pattern, Handler handler) {
  Route route;
  route.handler = std::move(handler);
  route.segments = ParsePattern(pattern);
  route.name = std::string(pattern);
  Add(methods, std::move(route));
}

Group App::Group(std::string_view prefix) { return http::Group(*this, std::string(prefix)); }

void App::LargeBody(std::string_view path, std::uint64_t limit) {
  largeBodies_.emplace_back(MatchPathOf(path), limit);
}

std::optional<std::uint64_t> App::LargeBodyLimit(const Request& head) const {
  if (head.method != "POST") return std::nullopt;
  const std::string_view target = head.target;
  // The query and fragment are cut off first, so "/upload?x=1" is looked up as "/upload". Paths
  // are compared whole, without parameters, and if one was added twice the first limit counts.
  const std::string path = MatchPathOf(target.substr(0, target.find_first_of("?#")));
  for (const auto& [large, limit] : largeBodies_) {
    if (large == path) return limit;
  }
  return std::nullopt;
}

std::uint64_t App::LargestBody() const {
  // Stays 0 when no path has a limit of its own.
  std::uint64_t largest = 0;
  for (const auto& [path, limit] : largeBodies_) largest = std::max(largest, limit);
  return largest;
}

void App::Fallback(Methods methods, Handler handler) {
  for (int m = 0; m < kMethodCount; ++m) {
    // Each method gets a copy of the handler, and a later call for the same method replaces it.
    if (methods & Bit(static_cast<Method>(m))) fallback_[m] = handler;
  }
}

void Group::Layer(Methods methods, Handler handler) {
  app_.Layer(methods, prefix_, std::move(handler));
}

void Group::Layer(Methods methods, Handler handler, HeadCheck check) {
  app_.Layer(methods, prefix_, std::move(handler), std::move(check));
}

void Group::Endpoint(Methods methods, std::string_view pattern, Handler handler) {
  // The two are joined as they stand, with no slash put between them: "/api" and "/users" make
  // "/api/users".
  app_.Endpoint(methods, prefix_ + std::string(pattern), std::move(handler));
}

bool App::LayerMatches(const Route& route, const Context& ctx) {
  // A layer on "/" runs for any path, even one that does not begin with a slash.
  return route.prefix == "/" || ctx.MatchPath().starts_with(route.prefix);
}

bool App::MatchEndpoint(const Route& route, const Context& ctx, Params& params) {
  std::string_view path = ctx.MatchPath();
  if (path.empty() || path.front() != '/') return false;
  if (route.segments.empty()) return path == "/";
  params.clear();
  std::size_t at = 1;  // positions are shared by the raw and the matching path
  for (std::size_t i = 0; i < route.segments.size(); ++i) {
    // The path has run out of segments: "/posts" leaves `at` at 7 with a size of 6, so a pattern
    // with a second segment does not match.
    if (at > path.size()) return false;
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view text = path.substr(at, end - at);
    const Segment& seg = route.segments[i];
    if (seg.param) {
      // The value is cut from the raw path, so a handler sees it as the client spelled it and not
      // in its matching form.
      std::string_view raw = ctx.RawPath().substr(at, end - at);
      // A value that is no integer means no match rather than an error, so a later route can still
      // take the path.
      if (text.empty() || (seg.integer && !text::ParseInt64(raw))) return false;
      params.emplace_back(seg.text, raw);
    } else if (text != seg.text) {
      return false;
    }
    at = end + 1;
  }
  // After the last segment `at` is one past the slash that would follow. "/posts/42" has size 9
  // and ends with `at` at 10, a match for "/posts/:id<int>"; "/posts/42/" has size 10 and also
  // ends at 10, so something is left over and it fails.
  return at == path.size() + 1;
}

// The walk of one request along the routes of its method.
class App::Walk final : public RouteWalk {
 public:
  explicit Walk(const App& app) : app_(app) {}

  platform::Error Next(Context& ctx) override {
    if (!ctx.KnownMethod()) return platform::Error::Status(400, "Invalid http method");
    const auto& list = app_.byMethod_[static_cast<std::size_t>(*ctx.KnownMethod())];
    Params params;
    while (next_ < list.size()) {
      // next_ moves on before the handler runs and is kept between calls. With a layer and then an
      // endpoint, the first call runs the layer with next_ at 1, and when the layer calls Next the
      // search goes on at the endpoint instead of running the layer again.
      const Route& route = app_.routes_[list[next_++]];
      if (route.layer) {
        if (LayerMatches(route, ctx)) {
          answeredBy_ = route.name;
          return route.handler(ctx);
        }
      } else if (MatchEndpoint(route, ctx, params)) {
        // Stored before the handler runs, because it reads them through Param. A layer in front
        // finds no parameters until its own call to Next has returned.
        params_ = std::move(params);
        answeredBy_ = route.name;
        return route.handler(ctx);
      }
    }
    answeredBy_ = {};
    return app_.NoEndpoint(ctx);
  }

  std::string_view Param(std::string_view name) const override {
    for (const auto& [n, v] : params_) {
      if (n == name) return v;
    }
    return {};
  }

  // The innermost route that ran: the endpoint, or the layer that answered itself; empty
  // when no endpoint matched.
  std::string_view AnsweredBy() const { return answeredBy_; }

 private:
  const App& app_;
  std::size_t next_ = 0;
  Params params_;
  // Points into the name of a route that the App owns, or is empty.
  std::string_view answeredBy_;
};

// Runs when the walk has found no endpoint. If the path exists under other methods the answer is
// 405 with those methods in Allow; the fallback gets its turn only when there are none. The method
// must be known, which Next has checked.
platform::Error App::NoEndpoint(Context& ctx) const {
  std::string allow;
  Params params;
  for (int m = 0; m < kMethodCount; ++m) {
    if (m == static_cast<int>(*ctx.KnownMethod())) continue;
    for (std::size_t index : byMethod_[m]) {
      const Route& route = routes_[index];
      // Layers are left out, since a layer's prefix can cover paths that have no endpoint.
      if (!route.layer && MatchEndpoint(route, ctx, params)) {
        if (!allow.empty()) allow += ", ";
        allow += MethodName(static_cast<Method>(m));
        // One matching endpoint is enough, and stopping here names each method once.
        break;
      }
    }
  }
  if (allow.empty()) {
    const Handler& fallback = fallback_[static_cast<std::size_t>(*ctx.KnownMethod())];
    if (fallback) return fallback(ctx);
    return platform::Error::Status(404, "Not Found");
  }
  ctx.Res().SetHeader("Allow", allow);
  return platform::Error::Status(405, "Method Not Allowed");
}

void App::HandleError(Context& ctx, const platform::Error& error) const {
  Response& res = ctx.Res();
  // Without an error handler the error's own text becomes the body, and an error that carries no
  // status is sent as 500.
  if (!config_.errorHandler) {
    std::string_view text = error.Text();
    SetPlain(res, error.StatusCode().value_or(500), text.empty() ? "Internal Server Error" : text);
    return;
  }
  platform::Error failed;
  try {
    failed = config_.errorHandler(ctx, error);
  } catch (...) {
    // An exception is turned into a failure like a returned error, so both end in the same 500
    // below.
    failed = platform::Error("error handler threw");
  }
  if (failed) {
    res.SetStatus(500);
    // A body the handler wrote before it failed is kept; only an empty one is filled in.
    if (res.ContentLength() == 0) SetPlain(res, 500, "Internal Server Error");
  }
}

Response App::Serve(const Request& request) const {
  Walk walk(*this);
  Context ctx(request, config_.views.get(), walk, config_.compression, config_.trustedProxy);
  // Refused before the walk begins, so no layer sees such a request.
  if (!ctx.KnownMethod()) {
    SetPlain(ctx.Res(), 400, "Invalid http method");
    return Finished(ctx);
  }
  platform::Error error;
  try {
    error = walk.Next(ctx);
  } catch (...) {
    // Only the layers in front of the recovery layer get here; answer without the error
    // handler, which may be what threw.
    ctx.Res().Reset();
    SetPlain(ctx.Res(), 500, "Internal Server Error");
    return Finished(ctx);
  }
  if (error) HandleError(ctx, error);
  // Set after error handling as well, so a failed request still carries the route that ran.
  ctx.Res().SetRoute(walk.AnsweredBy());
  return Finished(ctx);
}

Response App::Finished(Context& ctx) const {
  Response& res = ctx.Res();
  for (const auto& [name, value] : config_.responseHeaders.Fields()) {
    // These headers are defaults: one that the response already has is left as it is.
    if (!res.HeaderList().Has(name)) res.AddHeader(name, value);
  }
  // Comes after the defaults are added, so compression works on the full set of headers.
  CompressResponse(ctx.RequestHeaders(), res, config_.compression);
  // Moves the response out of the context, which must not be used for it afterwards.
  return std::move(res);
}

Response App::ServeUnreadable(const Request& partial, const platform::Error& error) const {
  // The context needs a walk, but Next is not called here: no layer or endpoint runs, and the
  // error goes straight to HandleError.
  Walk walk(*this);
  Context ctx(partial, config_.views.get(), walk, config_.compression, config_.trustedProxy);
  HandleError(ctx, error);
  return Finished(ctx);
}

}  // namespace platform::http
