#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "internal/platform/http/app.hpp"
#include "internal/platform/http/server.hpp"
#include "tests/support/http/client.hpp"

namespace platform::http::testing {

// An application served on a loopback port of its own for the length of one test.
class Served {
 public:
  explicit Served(std::unique_ptr<App> app, ServerOptions options = {}) : app_(std::move(app)) {
    options.ioThreads = options.ioThreads ? options.ioThreads : 2;
    auto server = Server::Start(*app_, "127.0.0.1:", options);
    if (!server) {
      ADD_FAILURE() << server.error().Text();
      return;
    }
    server_ = std::move(*server);
  }

  int Port() const { return server_ ? server_->Port() : 0; }

  std::unique_ptr<test_support::HttpClient> Connect() const {
    std::string why;
    auto client = test_support::HttpClient::Connect(Port(), &why);
    if (!client) ADD_FAILURE() << why;
    return client;
  }

 private:
  std::unique_ptr<App> app_;
  std::unique_ptr<Server> server_;  // stopped before the application goes
};

}  // namespace platform::http::testing
