#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;

constexpr std::string_view kBlockedBody = "Слишком много неудачных попыток входа. Повторите позже.";

void ExpectBlocked(const HttpReply& reply) {
  EXPECT_EQ(reply.status, 429);
  EXPECT_EQ(reply.Header("Retry-After"), "60");
  EXPECT_EQ(reply.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(reply.body, kBlockedBody);
  EXPECT_FALSE(reply.Has("WWW-Authenticate"));
}

// Behind a proxy on loopback, so that X-Forwarded-For gives each request its client; with the
// metrics listener.
class LoginLimits : public AdminSite {
 public:
  void SetUp() override {
    metricsPort_ = test_support::FreePort();
    SiteOptions options;
    options.config = {"TRUSTED_PROXY=127.0.0.1",
                      "METRICS_ADDR=127.0.0.1:" + std::to_string(metricsPort_)};
    Open(options);
  }

  static Headers From(std::string_view client, std::string_view password) {
    Headers headers = {{"X-Forwarded-For", std::string(client)}};
    if (!password.empty()) headers.emplace_back("Authorization", BasicCredentials(kUser, password));
    return headers;
  }

  std::string Metrics() {
    auto c = test_support::HttpClient::Connect(metricsPort_);
    if (!c) return {};
    auto reply = c->Request("GET", "/metrics");
    return reply ? reply->body : std::string();
  }

  int metricsPort_ = 0;
};

TEST_F(LoginLimits, TheFifthFailureBlocksItsAddressOnlyAndBeforeAnyBody) {
  // Asking without credentials, as a browser does first, is no failure.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Raw("GET", "/admin", From("192.0.2.1", "")).status, 401);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Raw("GET", "/admin", From("192.0.2.1", "wrong")).status, 401) << i;
  }
  ExpectBlocked(Raw("GET", "/admin", From("192.0.2.1", kPassword)));
  // Every spelling of a blocked address is that address.
  ExpectBlocked(Raw("GET", "/admin", From("::ffff:192.0.2.1", kPassword)));
  // A post from it is refused after its head: the body never comes, the answer does.
  auto client = test_support::HttpClient::Connect(Port());
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->SendRaw(
      "POST /admin/tag/add HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: 192.0.2.1\r\n"
      "Authorization: " +
      BasicCredentials(kUser, kPassword) +
      "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000000\r\n\r\n"));
  auto refused = client->Read();
  ASSERT_TRUE(refused);
  ExpectBlocked(*refused);
  // The owner, from another address, is let in at once, and the block left no mark there.
  EXPECT_EQ(Raw("GET", "/admin", From("192.0.2.2", kPassword)).status, 200);
  EXPECT_EQ(Count("tag"), 0u);

  const std::string metrics = Metrics();
  EXPECT_THAT(metrics, HasSubstr("\nblog_admin_auth_failures_total{outcome=\"failed\"} 5\n"));
  EXPECT_THAT(metrics, HasSubstr("\nblog_admin_auth_failures_total{outcome=\"blocked\"} 3\n"));
  // One line for the block, however often the address tried during it, and no password.
  const std::string log = Stderr();
  const std::string line = "admin login: 192.0.2.1 blocked for 60 s";
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;
  EXPECT_THAT(log, HasSubstr(line));
  EXPECT_THAT(log, ::testing::Not(HasSubstr(std::string(kPassword))));
}

// Without a trusted proxy, X-Forwarded-For is the client's own word and names no one.
TEST_F(AdminSite, XForwardedForWithoutATrustedProxyIsNoOtherClient) {
  for (int i = 0; i < 5; ++i) {
    Headers headers = {{"X-Forwarded-For", "198.51.100." + std::to_string(i)},
                       {"Authorization", BasicCredentials(kUser, "wrong")}};
    EXPECT_EQ(Raw("GET", "/admin", headers).status, 401) << i;
  }
  ExpectBlocked(Authed("GET", "/admin", {{"X-Forwarded-For", "198.51.100.99"}}));
}

class AdminAllowList : public AdminSite {
 public:
  void SetUp() override {
    SiteOptions options;
    options.config = {"TRUSTED_PROXY=127.0.0.1", "ADMIN_ALLOW=10.0.0.0/8, 2001:db8::1"};
    Open(options);
  }
};

TEST_F(AdminAllowList, OtherClientsFindNoAdminAreaAndNoLogin) {
  for (std::string_view client : {"", "127.0.0.1", "11.0.0.1", "2001:db8::2"}) {
    SCOPED_TRACE(client);
    Headers from;
    if (!client.empty()) from.emplace_back("X-Forwarded-For", std::string(client));
    for (std::string_view path : {"/admin", "/admin/tag", "/admin/metrics", "/admin/nothing"}) {
      HttpReply reply = Raw("GET", path, from);
      ExpectNotFoundPage(reply);
      EXPECT_FALSE(reply.Has("WWW-Authenticate")) << path;
      ExpectNotFoundPage(Get(path, from));
    }
    ExpectNotFoundPage(PostForm("/admin/tag/add", {{"tag", "Go"}, {"url", "go"}}, from));
  }
  EXPECT_EQ(Count("tag"), 0u);
  for (std::string_view client : {"10.1.2.3", "2001:DB8:0::1"}) {
    SCOPED_TRACE(client);
    EXPECT_EQ(Raw("GET", "/admin", {{"X-Forwarded-For", std::string(client)}}).status, 401);
    EXPECT_EQ(Get("/admin/tag", {{"X-Forwarded-For", std::string(client)}}).status, 200);
  }
}

}  // namespace
}  // namespace admin_e2e
