#pragma once

// What the tests of response headers share: the site over a test database with more config
// lines, and curl as a second, independent client that decompresses on its own.

#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/public/site.hpp"
#include "tests/support/decode/decode.hpp"

namespace e2e {

class Site : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  void Start(const std::vector<std::string>& extra, const test_support::AppOptions& base = {}) {
    port_ = test_support::FreePort();
    test_support::AppOptions options = base;
    options.config = SiteConfig(port_, db_->Settings());
    Append(options.config, extra);
    ASSERT_TRUE(StartSite(app_, options));
  }

  test_support::HttpReply Request(std::string_view method, std::string_view target,
                                  const Headers& headers = {}) {
    return Fetch(port_, method, target, headers);
  }

  // The body as curl --compressed gets it, with the encodings it asks for on its own.
  std::string CurlCompressed(std::string_view target) {
    const std::string command =
        "curl -sS --compressed --max-time 10 'http://127.0.0.1:" + std::to_string(port_) +
        std::string(target) + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "(curl did not start)";
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
      out.append(buffer, n);
    }
    return out;
  }

  std::unique_ptr<test_support::TestDatabase> db_;
  std::optional<test_support::App> app_;
  int port_ = 0;
};

// The body of a reply with its Content-Encoding undone by a decoder of another maker.
inline std::string DecodedBody(const test_support::HttpReply& r) {
  const std::string encoding =
      r.Has("Content-Encoding") ? r.Header("Content-Encoding") : "identity";
  auto body = test_support::Decoded(encoding, r.body);
  if (!body) {
    ADD_FAILURE() << encoding << " does not decode: " << body.error();
    return {};
  }
  return *body;
}

}  // namespace e2e
