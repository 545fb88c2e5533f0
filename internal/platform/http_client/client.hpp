#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/error/error.hpp"

namespace platform::http_client {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;  // http:// or https://
  Fields fields;
  std::string body;
};

struct Response {
  long status = 0;
  std::string body;
};

struct Limits {
  std::chrono::milliseconds timeout{10'000};  // each request, from connect to last byte
  std::size_t maxBody = 1 << 20;              // a longer response is an error
  int maxRedirects = 3;
  // Loopback, private, link-local and multicast addresses are refused unless allowed.
  bool allowPrivate = false;
};

// The parts of the address a request goes to, for the fields that depend on it (a signature).
struct Target {
  std::string host;       // as the Host field carries it, port included when not the default
  std::string pathQuery;  // "/inbox?x=1"
};

// Adds the fields that depend on the address to one request before it goes out; called again
// for every redirect.
using PerTarget = std::function<Result<Fields>(const Request& request, const Target& target)>;

// Sends the request and reads the response (whatever its status). The host's addresses are
// resolved first and the connection goes only to them, so a name cannot answer a public address
// to the check and a private one to the connection. A redirect (301, 302, 303, 307, 308) is
// followed up to `maxRedirects` times, each address checked again; a 303, or a 301/302 after
// a POST, continues as a GET without body.
Result<Response> Send(Request request, const Limits& limits, const PerTarget& perTarget = {});

}  // namespace platform::http_client
