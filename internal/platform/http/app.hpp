#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/context.hpp"
#include "internal/platform/http/head_check.hpp"
#include "internal/platform/http/method.hpp"
#include "internal/platform/http/request.hpp"
#include "internal/platform/http/response.hpp"
#include "internal/platform/http/views.hpp"

namespace platform::http {

// A request handler: an empty error sends the response it built; any other error goes to the
// application's error handler.
using Handler = std::function<platform::Error(Context&)>;

// Builds the response for a failed request. It may set the status and headers; whatever it
// leaves in the response is sent. An error from it turns into a bare 500.
using ErrorHandler = std::function<platform::Error(Context&, const platform::Error&)>;

struct Config {
  std::shared_ptr<const Views> views;
  // When empty, errors are answered with their own status (500 for plain errors) and text.
  ErrorHandler errorHandler;
  // Fields that every response gets unless it sets them itself.
  Headers responseHeaders = {};
  // The content codings offered, in order of preference; empty: nothing is compressed. Text
  // bodies built for one request are compressed as they are sent; handlers that send the same
  // bytes often keep their compressed forms (Representation).
  std::vector<compress::Encoding> compression = {};
  // The address of the proxy whose X-Forwarded-For names the client (client_address.hpp);
  // empty: the peer is the client.
  std::string trustedProxy = {};
};

class Group;

// The application: an ordered route table per method, dispatch and the error-handler hook.
// It knows nothing of sockets: a Server (server.hpp) reads requests and hands them to Serve.
// Routes are registered before serving starts and only read afterwards.
class App {
 public:
  explicit App(Config config);

  // A layer: runs for every path beginning with `prefix` ("/" for every path) and continues
  // with Context::Next().
  void Layer(Methods methods, std::string_view prefix, Handler handler);
  // A layer that can tell from a request's head what it will do (head_check.hpp); a layer
  // without a check counts as one that may answer.
  void Layer(Methods methods, std::string_view prefix, Handler handler, HeadCheck check);
  // An endpoint: runs when `pattern` matches the whole path and ends the walk. Segments
  // ":name" match one non-empty segment; ":name<int>" a signed 64-bit decimal integer.
  void Endpoint(Methods methods, std::string_view pattern, Handler handler);
  // Routes under a common prefix.
  http::Group Group(std::string_view prefix);
  // Lets POST requests to `path` (matched as routes match it) send a body of up to `limit`
  // bytes, streamed into a temporary file (Context::BodyFile) instead of held in memory; every
  // other request keeps kBodyLimit.
  void LargeBody(std::string_view path, std::uint64_t limit);
  // The body limit of a request by its head, when it is not kBodyLimit; the largest of them.
  std::optional<std::uint64_t> LargeBodyLimit(const Request& head) const;
  std::uint64_t LargestBody() const;
  // Runs, in place of the 404, for a request whose path no endpoint of any method matches,
  // once every layer has passed it on; it may answer, or return the 404 itself.
  void Fallback(Methods methods, Handler handler);

  // Dispatches one request in full, error handler included. The server calls this for every
  // request it reads; the body is returned even for HEAD (the server leaves it out).
  Response Serve(const Request& request) const;
  // Whether a layer refuses the request from its head alone, every route before it passing it
  // on: its body is then not needed (head_check.hpp).
  bool RefusesByHead(const Request& head) const;
  // The response for a request that could not be read (400, 413, 431): the error handler
  // answers it like any error. `partial` holds what was read of the request, if anything.
  Response ServeUnreadable(const Request& partial, const platform::Error& error) const;

 private:
  class Walk;

  struct Segment {
    std::string text;  // a literal, or the parameter's name
    bool param = false;
    bool integer = false;
  };
  using Params = std::vector<std::pair<std::string_view, std::string_view>>;
  struct Route {
    bool layer = false;
    std::string prefix;             // layers
    HeadCheck headCheck;            // layers
    std::vector<Segment> segments;  // endpoints: the lower-cased pattern cut at "/"
    std::string name;               // the pattern as registered; a layer's prefix and "*"
    Handler handler;
  };

  platform::Error NoEndpoint(Context& ctx) const;
  static bool LayerMatches(const Route& route, const Context& ctx);
  static bool MatchEndpoint(const Route& route, const Context& ctx, Params& params);
  static std::vector<Segment> ParsePattern(std::string_view pattern);
  void Add(Methods methods, Route route);
  void HandleError(Context& ctx, const platform::Error& error) const;
  // The response as sent: the common fields added and the body compressed.
  Response Finished(Context& ctx) const;

  Config config_;
  std::vector<Route> routes_;
  std::array<std::vector<std::size_t>, kMethodCount> byMethod_;
  std::array<Handler, kMethodCount> fallback_;
  std::vector<std::pair<std::string, std::uint64_t>> largeBodies_;  // by match path
};

class Group {
 public:
  Group(App& app, std::string prefix) : app_(app), prefix_(std::move(prefix)) {}

  // A layer for every path beginning with the group's prefix.
  void Layer(Methods methods, Handler handler);
  void Layer(Methods methods, Handler handler, HeadCheck check);
  // An endpoint at the prefix followed by `pattern`.
  void Endpoint(Methods methods, std::string_view pattern, Handler handler);

 private:
  App& app_;
  std::string prefix_;
};

}  // namespace platform::http
