#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "internal/platform/http/request.hpp"
#include "internal/platform/http/response.hpp"

namespace platform::http {

// One request and the answer it got, as the server hands it to an observer (an access log,
// metrics) right after the answer was built.
struct Exchange {
  const Request& request;  // for a request that could not be read: what was read of it
  const Response& response;
  std::string_view peer;  // the client's address as the connection sees it
  bool headOnly = false;  // the body is left out of the answer (HEAD)
  std::chrono::system_clock::time_point received;
  std::chrono::nanoseconds took{0};  // from the whole request read to the answer built

  // The body bytes that go out with the answer.
  std::uint64_t BodyBytes() const;
};

// Called on the connection's thread: it must not block (queue the work elsewhere).
using ExchangeObserver = std::function<void(const Exchange&)>;

}  // namespace platform::http
