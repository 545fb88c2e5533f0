#pragma once

#include <string>

#include "internal/platform/http/headers.hpp"

namespace platform::http {

// One request as read from a connection.
struct Request {
  std::string method;  // as received
  std::string target;  // the request target, undecoded
  Headers headers;
  std::string body;
  // The connection's remote address as text; empty when it is not known.
  std::string peer = {};
};

}  // namespace platform::http
