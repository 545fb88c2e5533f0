/*
 * Tests the metrics endpoint through a small application that uses the real templates from the
 * source tree. TemplateViews loads the page and its layout, MetricsApp mounts the handler at
 * /metrics, and the tests send requests with different methods and Accept headers. They check that
 * JSON is given for one exact Accept value, that other GETs get an HTML page which loads nothing
 * from elsewhere, and that HEAD is refused.
 */
#include "internal/server/metrics_page.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "internal/platform/template/engine.hpp"
#include "tests/platform/http/serve.hpp"

namespace blog::server {
namespace {

namespace fs = std::filesystem;
namespace http = platform::http;
using http::testing::Serve;

fs::path SourceDir() {
  // Without the variable the test has to be started in the root of the source tree.
  const char* dir = std::getenv("BLOG_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::current_path();
}

std::string ReadTemplate(std::string_view name) {
  // A file that cannot be opened gives an empty text here, not an error.
  std::ifstream in(SourceDir() / "internal/templates" / (std::string(name) + ".html"),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped metrics page and its layout as the application's views.
class TemplateViews final : public http::Views {
 public:
  // The engine gets no directory; the texts are handed over under their names without the
  // extension.
  TemplateViews() : engine_("", ".html") {
    std::vector<std::pair<std::string, std::string>> texts;
    for (std::string_view name : {"admin/_metrics_layout", "admin/metrics"}) {
      texts.emplace_back(name, ReadTemplate(name));
    }
    loadError_ = engine_.LoadTexts(texts);
  }

  platform::Error Render(std::string& out, std::string_view name, const platform::Value& data,
                         std::string_view layout) const override {
    // The constructor cannot return an error, so a failed load is kept and reported by each
    // Render.
    if (loadError_) return loadError_;
    return engine_.Render(out, name, data, layout);
  }

 private:
  platform::tmpl::Engine engine_;
  platform::Error loadError_;
};

std::unique_ptr<http::App> MetricsApp() {
  http::Config config;
  config.views = std::make_shared<TemplateViews>();
  auto app = std::make_unique<http::App>(std::move(config));
  // HEAD is registered along with GET, so it reaches the handler, which answers 405 itself. POST
  // is not registered, and its answer lists the two allowed methods.
  app->Endpoint(http::kGetHead, "/metrics", MetricsPage());
  return app;
}

TEST(MetricsPage, JsonForTheJsonAcceptOnly) {
  auto app = MetricsApp();
  http::Response r = Serve(*app, "GET", "/metrics", {{"Accept", "application/json"}});
  EXPECT_EQ(r.Status(), 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  // With exceptions turned off, a malformed body parses to a value that is not an object, so the
  // check below fails and prints the body.
  auto json = nlohmann::json::parse(r.Body(), nullptr, false);
  ASSERT_TRUE(json.is_object()) << r.Body();
  EXPECT_TRUE(json["pid"]["ram"].is_number());
}

TEST(MetricsPage, OtherGetsGetTheSelfContainedPageAndHeadIsRefused) {
  auto app = MetricsApp();
  // JSON named next to another type still gets the page: the header must be exactly
  // "application/json".
  for (std::string_view accept : {"", "application/json, text/html", "text/html"}) {
    http::Response page = Serve(*app, "GET", "/metrics", {{"Accept", std::string(accept)}});
    EXPECT_EQ(page.Status(), 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.Body().find("<canvas"), std::string::npos);
    EXPECT_NE(page.Body().find("2800"), std::string::npos);
    // Nothing is loaded from other sites.
    EXPECT_EQ(page.Body().find("http://"), std::string::npos);
    EXPECT_EQ(page.Body().find("https://"), std::string::npos);
    EXPECT_EQ(page.Body().find("<script src"), std::string::npos);
    // The one link is the site's own icon.
    EXPECT_EQ(page.Body().find("<link"),
              page.Body().find("<link rel=\"icon\" href=\"/favicon.svg\" type=\"image/svg+xml\">"));
    // Needed for the comparison above, which would also hold if neither text were found.
    EXPECT_NE(page.Body().find("<link"), std::string::npos);
  }
  http::Response head = Serve(*app, "HEAD", "/metrics");
  EXPECT_EQ(head.Status(), 405);
  EXPECT_EQ(head.Body(), "Method Not Allowed");
  http::Response post = Serve(*app, "POST", "/metrics");
  EXPECT_EQ(post.Header("Allow"), "GET, HEAD");
}

}  // namespace
}  // namespace blog::server
