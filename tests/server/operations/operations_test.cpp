#include "internal/server/operations/operations.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/app/app.hpp"
#include "tests/support/http/client.hpp"

namespace blog::server::operations {
namespace {

using namespace std::chrono_literals;

TEST(MetricsAddress, WantsAPortFrom1To65535) {
  Settings settings;
  for (std::string address : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:+80",
                              "127.0.0.1:65536", "127.0.0.1:80x"}) {
    settings.metricsAddress = address;
    EXPECT_EQ(CheckSettings(settings).Text(),
              "METRICS_ADDR: want host:port with a port from 1 to 65535, got \"" + address + "\"");
  }
  settings.metricsAddress = "127.0.0.1:09464";
  EXPECT_FALSE(CheckSettings(settings));
}

// The metrics listener serves 64 connections; clients that start a request and never finish
// it must not keep the scrapes out once their head limit has passed.
TEST(MetricsListener, HalfSentRequestsAreCutAndTheScrapeIsAnsweredAgain) {
  Settings settings;
  settings.metricsAddress = "127.0.0.1:" + std::to_string(test_support::FreePort());
  settings.metricsHeadLimit = 300ms;
  auto ops = Operations::Start(settings, {});
  ASSERT_TRUE(ops) << ops.error().Text();
  const int port = (*ops)->MetricsPort();

  std::vector<std::unique_ptr<test_support::HttpClient>> halfSent;
  for (int i = 0; i < 64; ++i) {
    auto c = test_support::HttpClient::Connect(port, nullptr, 10s);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->SendRaw("GET /metrics HTTP/1.1\r\nHo"));
    halfSent.push_back(std::move(c));
  }
  for (auto& c : halfSent) ASSERT_TRUE(c->PeerClosed()) << "a half-sent request was kept";

  // A cut connection counts itself out just after its socket closes.
  int status = 0;
  for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(10ms);
    auto scraper = test_support::HttpClient::Connect(port, nullptr, 10s);
    ASSERT_TRUE(scraper);
    auto reply = scraper->Request("GET", "/metrics");
    status = reply ? reply->status : 0;
  }
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace blog::server::operations
