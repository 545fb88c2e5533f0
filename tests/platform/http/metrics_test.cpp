/*
 * Checks the metrics endpoint in process through Serve, without a socket for the request itself.
 * The Accept header selects the answer: JSON figures for a client that asks for JSON alone, an
 * HTML page in the other cases tried here. A real server and client are opened beside it only so
 * that the process has sockets to count.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "internal/platform/http/metrics.hpp"
#include "tests/platform/http/serve.hpp"
#include "tests/platform/http/server_fixture.hpp"

namespace platform::http {
namespace {

using testing::Serve;

TEST(Metrics, JsonCarriesTheFiguresOfProcessAndHost) {
  // Sockets of this process that exist when the sampler starts: a listener and a connection.
  testing::Served other(std::make_unique<App>(Config{}));
  // Held until the test ends, so the connection is still open when the sockets are counted.
  auto c = other.Connect();
  App app(Config{});
  app.Endpoint(kGetHead, "/metrics", Metrics());
  Response r = Serve(app, "GET", "/metrics", {{"Accept", "application/json"}});
  EXPECT_EQ(r.Status(), 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  auto json = nlohmann::json::parse(r.Body());
  ASSERT_TRUE(json.is_object()) << r.Body();
  EXPECT_EQ(json.size(), 2u);
  // On a mutable json object, operator[] inserts null for an absent key. The number check
  // therefore catches a missing figure, and the size check after the loop catches an extra one.
  for (const char* key : {"cpu", "ram", "conns"}) EXPECT_TRUE(json["pid"][key].is_number()) << key;
  EXPECT_EQ(json["pid"].size(), 3u);
  for (const char* key : {"cpu", "ram", "total_ram", "load_avg", "conns"}) {
    EXPECT_TRUE(json["os"][key].is_number()) << key;
  }
  EXPECT_EQ(json["os"].size(), 5u);
  EXPECT_GT(json["pid"]["ram"].get<double>(), 0);
  EXPECT_GT(json["os"]["total_ram"].get<double>(), json["os"]["ram"].get<double>());
  EXPECT_GE(json["pid"]["conns"].get<int>(), 2);  // the listener and the client end
  EXPECT_GE(json["os"]["conns"].get<int>(), json["pid"]["conns"].get<int>());
}

TEST(Metrics, OtherGetsGetTheSelfContainedPageAndHeadIsRefused) {
  App app(Config{});
  app.Endpoint(kGetHead, "/metrics", Metrics());
  for (std::string_view accept : {"", "application/json, text/html", "text/html"}) {
    Response page = Serve(app, "GET", "/metrics", {{"Accept", std::string(accept)}});
    EXPECT_EQ(page.Status(), 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.Body().find("<canvas"), std::string::npos);
    EXPECT_NE(page.Body().find("2800"), std::string::npos);
    // Nothing is loaded from other sites.
    EXPECT_EQ(page.Body().find("http://"), std::string::npos);
    EXPECT_EQ(page.Body().find("https://"), std::string::npos);
    EXPECT_EQ(page.Body().find("<script src"), std::string::npos);
    EXPECT_EQ(page.Body().find("<link"), std::string::npos);
  }
  // The route accepts HEAD, so this 405 comes from the handler; the POST below is refused by the
  // router, which adds Allow.
  Response head = Serve(app, "HEAD", "/metrics");
  EXPECT_EQ(head.Status(), 405);
  EXPECT_EQ(head.Body(), "Method Not Allowed");
  Response post = Serve(app, "POST", "/metrics");
  EXPECT_EQ(post.Header("Allow"), "GET, HEAD");
}

}  // namespace
}  // namespace platform::http
