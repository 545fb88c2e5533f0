#pragma once

#include <memory>
#include <string>

#include "internal/platform/http/headers.hpp"

namespace platform::http {

// A temporary file that holds a request's body, removed with its last owner.
struct BodyFile {
  std::string path;
  ~BodyFile();
};

// One request as read from a connection.
struct Request {
  std::string method;  // as received
  std::string target;  // the request target, undecoded
  Headers headers;
  std::string body;
  // Instead of `body`, for the routes that take large bodies (App::LargeBody): the file the
  // body was streamed into.
  std::shared_ptr<const BodyFile> bodyFile = {};
  // The connection's remote address as text; empty when it is not known.
  std::string peer = {};
};

}  // namespace platform::http
