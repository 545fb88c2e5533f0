#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/method.hpp"
#include "internal/platform/http/request.hpp"
#include "internal/platform/http/response.hpp"
#include "internal/platform/value/value.hpp"

namespace platform::http {

class Context;
class Views;

// The route walk of one request, as its context sees it: the dispatcher implements it.
class RouteWalk {
 public:
  virtual ~RouteWalk() = default;
  // Runs the rest of the walk after the route that is running.
  virtual platform::Error Next(Context& ctx) = 0;
  // The raw text of a path parameter of the matched route; "" when the route has none.
  virtual std::string_view Param(std::string_view name) const = 0;
};

// What a handler sees of one request, and the response it builds. One per request; used by
// one thread at a time.
class Context {
 public:
  // `views` may be null (rendering then fails); `walk` outlives the context, and so do the
  // content codings the application offers (`compression`, in order of preference) and the
  // trusted proxy's address.
  Context(const Request& request, const Views* views, RouteWalk& walk,
          std::span<const compress::Encoding> compression = {}, std::string_view trustedProxy = {});

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The method text as received.
  std::string_view Method() const { return request_.method; }
  // The request target up to the first "?" or "#", undecoded.
  std::string_view RawPath() const { return rawPath_; }
  // The raw path in lower case without trailing slashes; routes match against it.
  std::string_view MatchPath() const { return matchPath_; }
  // The method when it is one of the nine the router knows.
  std::optional<http::Method> KnownMethod() const { return method_; }
  // The raw text of a path parameter of the matched route; "" when the route has none.
  std::string_view Param(std::string_view name) const { return walk_.Param(name); }
  // The text after "?" (up to "#"), undecoded; "" when there is none.
  std::string_view RawQuery() const { return rawQuery_; }
  // A request header by name, case-insensitive; "" when absent.
  std::string_view Header(std::string_view name) const { return request_.headers.Get(name); }
  const Headers& RequestHeaders() const { return request_.headers; }
  std::string_view Body() const { return request_.body; }
  // The file that holds the body of a route that takes large bodies (App::LargeBody); empty
  // for every other.
  std::string_view BodyFile() const {
    return request_.bodyFile ? std::string_view(request_.bodyFile->path) : std::string_view();
  }
  // The client's address: the connection's peer, or what the trusted proxy says of it
  // (client_address.hpp); "" when the peer is not known.
  std::string_view ClientAddress() const { return clientAddress_; }

  // The context handed to repository operations.
  const platform::Context& RequestContext() const { return requestContext_; }

  // Renders a template inside a layout through the application's views. On success the body
  // and Content-Type "text/html; charset=utf-8" are set and the status is left alone; on
  // failure the response is untouched and the error returned.
  platform::Error Render(std::string_view name, const platform::Value& data,
                         std::string_view layout);
  // Status 302 and Location exactly as given; the body is left alone.
  void Redirect(std::string_view location);

  // The content codings the application offers, in order of preference.
  std::span<const compress::Encoding> Compression() const { return compression_; }

  Response& Res() { return response_; }
  const Response& Res() const { return response_; }

  // From a layer: runs the rest of the route walk and returns its error.
  platform::Error Next() { return walk_.Next(*this); }

 private:
  const Request& request_;
  const Views* views_;
  RouteWalk& walk_;
  std::span<const compress::Encoding> compression_;
  std::string_view rawPath_;
  std::string_view rawQuery_;
  std::string matchPath_;
  std::string_view clientAddress_;
  std::optional<http::Method> method_;
  Response response_;
  platform::Context requestContext_;
};

}  // namespace platform::http
