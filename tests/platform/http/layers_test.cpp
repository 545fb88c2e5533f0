#include <gtest/gtest.h>

#include <stdexcept>

#include "internal/platform/http/layers.hpp"
#include "internal/platform/password/credentials.hpp"
#include "tests/platform/http/serve.hpp"

namespace platform::http {
namespace {

using testing::Named;
using testing::Serve;

// The layers in the order the blog registers them, with an admin area behind them. The error
// handler answers "error: <code> <text>".
App LayeredApp() {
  App app(Config{nullptr, [](Context& c, const Error& e) {
                   c.Res().SetBody("error: " + std::to_string(e.StatusCode().value_or(500)) + " " +
                                   e.Text());
                   return Error();
                 }});
  app.Layer(kAllMethods, "/", Cors());
  app.Layer(kAllMethods, "/", Recover());
  app.Endpoint(kGetHead, "/", Named("main"));
  app.Endpoint(kGet, "/throw/:what", [](Context& c) -> Error {
    std::string_view what = c.Param("what");
    if (what == "status") throw Error::Status(422, "Unprocessable");
    if (what == "std") throw std::runtime_error("runtime failure");
    if (what == "text") throw "a C string";
    if (what == "empty") throw Error();
    throw 42;
  });
  http::Group admin = app.Group("/admin");
  // The table of credentials below fails from one address far more often than a block allows.
  admin.Layer(kAllMethods,
              BasicAuth(platform::password::PlainCredentials("admin", "pa:ss"),
                        std::make_shared<LoginGuard>(LoginLimits{.failuresToBlock = 1000})));
  admin.Layer(kAllMethods, RefuseCrossSitePosts());
  admin.Endpoint(kGetHead, "/", Named("admin"));
  admin.Endpoint(kAllMethods, "/tag/add", Named("add"));
  admin.Endpoint(kGet, "/panic", [](Context&) -> Error { throw std::logic_error("admin panic"); });
  return app;
}

const std::string kGood = "Basic YWRtaW46cGE6c3M=";  // admin:pa:ss

TEST(Cors, EveryNonOptionsRequestGetsTheWildcardOrigin) {
  App app = LayeredApp();
  for (std::string_view origin : {"", "https://evil.example"}) {
    Response res = Serve(app, "GET", "/", {{"Origin", std::string(origin)}});
    EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(res.Header("Vary"), "Origin");
    EXPECT_EQ(res.Body(), "main");
  }
  // A 401 passed the CORS layer first.
  EXPECT_EQ(Serve(app, "GET", "/admin").Header("Access-Control-Allow-Origin"), "*");
}

TEST(Cors, OptionsIsAnsweredBeforeRoutingAndAuthentication) {
  App app = LayeredApp();
  Response res = Serve(app, "OPTIONS", "/admin/tag/add",
                       {{"Access-Control-Request-Method", "POST"},
                        {"Access-Control-Request-Headers", "X-Token, Content-Type"}});
  EXPECT_EQ(res.Status(), 204);
  EXPECT_EQ(res.Body(), "");
  EXPECT_EQ(res.Header("Vary"),
            "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
  EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(res.Header("Access-Control-Allow-Methods"), "GET,POST,HEAD,PUT,DELETE,PATCH");
  EXPECT_EQ(res.Header("Access-Control-Allow-Headers"), "X-Token, Content-Type");
  EXPECT_FALSE(res.HeaderList().Has("Access-Control-Allow-Credentials"));
  EXPECT_FALSE(res.HeaderList().Has("Access-Control-Max-Age"));
  EXPECT_FALSE(res.HeaderList().Has("Access-Control-Expose-Headers"));
  EXPECT_FALSE(Serve(app, "OPTIONS", "/nowhere").HeaderList().Has("Access-Control-Allow-Headers"));
}

TEST(Recover, ExceptionsBecomeTheRequestsError) {
  App app = LayeredApp();
  struct Case {
    std::string_view target, body;
  } cases[] = {
      {"/throw/status", "error: 422 Unprocessable"},
      {"/throw/std", "error: 500 runtime failure"},
      {"/throw/text", "error: 500 a C string"},
      {"/throw/empty", "error: 500 an empty error was thrown"},
      {"/throw/int", "error: 500 unknown exception"},
  };
  for (const Case& c : cases) {
    Response res = Serve(app, "GET", c.target);
    EXPECT_EQ(res.Body(), c.body) << c.target;
    EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
  }
  EXPECT_EQ(Serve(app, "GET", "/admin/panic", {{"Authorization", kGood}}).Body(),
            "error: 500 admin panic");
}

TEST(BasicAuth, OnlyTheConfiguredUserAndPasswordPass) {
  App app = LayeredApp();
  struct Case {
    std::string header;
    bool passes;
  } cases[] = {
      {kGood, true},
      {"basic YWRtaW46cGE6c3M=", true},
      {"BASIC YWRtaW46cGE6c3M=", true},
      {"BasicxYWRtaW46cGE6c3M=", true},  // the sixth character is skipped unchecked
      {"", false},
      {"Basic ", false},
      {"Basic", false},
      {"Bearer YWRtaW46cGE6c3M=", false},
      {"Digest YWRtaW46cGE6c3M=", false},
      {"Basic YWRtaW46cGE6c3M", false},     // fill missing
      {"Basic YWRtaW46cGE6c3M=\n", false},  // not Base64
      {"Basic YWRt=aW46cGE6c3M=", false},   // fill in the middle
      {"Basic  YWRtaW46cGE6c3M=", false},   // an extra blank is part of the text
      {"Basic YWRtaW4=", false},            // "admin", no colon
      {"Basic YWRtaW46cGE=", false},        // admin:pa
      {"Basic YWRtaW46cGE6c3Mh", false},    // admin:pa:ss!
      {"Basic QWRtaW46cGE6c3M=", false},    // Admin:pa:ss
      {"Basic OnBhOnNz", false},            // :pa:ss
      {"Basic YWRtaW4gOnBhOnNz", false},    // "admin :pa:ss"
  };
  for (const Case& c : cases) {
    Response res = Serve(app, "GET", "/admin/", {{"Authorization", c.header}});
    if (c.passes) {
      EXPECT_EQ(res.Status(), 200) << c.header;
      EXPECT_EQ(res.Body(), "admin") << c.header;
    } else {
      EXPECT_EQ(res.Status(), 401) << c.header;
      EXPECT_EQ(res.Body(), "Unauthorized") << c.header;
      EXPECT_EQ(res.Header("WWW-Authenticate"), "basic realm=Restricted");
      EXPECT_EQ(res.Header("Content-Type"), "text/plain; charset=utf-8");
    }
  }
}

TEST(BasicAuth, GuardsEveryPathWithThePrefixAndThenRoutingGoesOn) {
  App app = LayeredApp();
  EXPECT_EQ(Serve(app, "GET", "/administrator").Status(), 401);
  EXPECT_EQ(Serve(app, "DELETE", "/admin/tag/add").Status(), 401);
  Response found = Serve(app, "GET", "/administrator", {{"Authorization", kGood}});
  EXPECT_EQ(found.Body(), "error: 404 Not Found");
}

// Requests to an admin area guarded with the default limits, from one peer.
struct GuardedAdmin {
  GuardedAdmin() : app(Config{}) {
    auto check = platform::password::PlainCredentials("admin", "pa:ss");
    app.Layer(kAllMethods, "/admin", BasicAuth(check, guard), BasicAuthHeadCheck(check, guard));
    app.Endpoint(kAllMethods, "/admin", Named("admin"));
  }
  Request From(std::string_view peer, std::string_view authorization) const {
    Request req;
    req.method = "POST";
    req.target = "/admin";
    req.peer = std::string(peer);
    if (!authorization.empty()) req.headers.Add("Authorization", authorization);
    return req;
  }

  std::shared_ptr<LoginGuard> guard = std::make_shared<LoginGuard>();
  App app;
};

TEST(BasicAuth, TheFifthFailureBlocksTheAddressWhateverItSendsThen) {
  GuardedAdmin admin;
  const std::string bad = "Basic YWRtaW46cGE=";  // admin:pa
  // Asking without credentials, as browsers do first, is no failure.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(admin.app.Serve(admin.From("192.0.2.1", "")).Status(), 401);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(admin.app.Serve(admin.From("192.0.2.1", bad)).Status(), 401) << i;
  }
  for (const std::string& authorization : {bad, kGood}) {
    Response res = admin.app.Serve(admin.From("192.0.2.1", authorization));
    EXPECT_EQ(res.Status(), 429);
    EXPECT_EQ(res.Header("Retry-After"), "60");
    EXPECT_EQ(res.Body(), "Слишком много неудачных попыток входа. Повторите позже.");
    EXPECT_TRUE(admin.app.RefusesByHead(admin.From("192.0.2.1", authorization)));
  }
  // The owner, from another address, passes at once.
  EXPECT_EQ(admin.app.Serve(admin.From("192.0.2.2", kGood)).Body(), "admin");
  EXPECT_FALSE(admin.app.RefusesByHead(admin.From("192.0.2.2", kGood)));
  EXPECT_EQ(admin.guard->Totals().failed, 5u);
  EXPECT_EQ(admin.guard->Totals().blocked, 2u);
}

TEST(BasicAuth, AValidLoginClearsTheAddresssCount) {
  GuardedAdmin admin;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) admin.app.Serve(admin.From("192.0.2.1", "Basic eDp5"));
    EXPECT_EQ(admin.app.Serve(admin.From("192.0.2.1", kGood)).Status(), 200) << round;
  }
}

TEST(CrossSitePosts, ForeignPostsAreRefusedAndTheRestPass) {
  App app = LayeredApp();
  using H = testing::HeaderList;
  struct Case {
    std::string_view method;
    H headers;
    bool refused;
  } cases[] = {
      {"POST", {}, false},
      {"POST", {{"Origin", "http://blog.test:8080"}}, false},
      {"POST", {{"Origin", "http://BLOG.test:8080"}}, false},
      {"POST", {{"Referer", "http://blog.test:8080/admin/tag/add?x=1"}}, false},
      {"POST", {{"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://blog.test:8080"}}, false},
      {"POST", {{"Sec-Fetch-Site", "none"}}, false},
      {"POST", {{"Sec-Fetch-Site", "cross-site"}}, true},
      {"POST", {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://blog.test:8080"}}, true},
      {"POST", {{"Origin", "http://evil.test"}}, true},
      {"POST", {{"Origin", "http://blog.test"}}, true},  // another port
      {"POST", {{"Origin", "http://blog.test:9090"}}, true},
      {"POST", {{"Origin", "http://blog.test:8080.evil.test"}}, true},
      {"POST", {{"Origin", "null"}}, true},
      {"POST", {{"Origin", "garbage"}}, true},
      {"POST", {{"Referer", "https://evil.test/blog.test:8080/"}}, true},
      {"POST", {{"Referer", "http://blog.test:8080@evil.test/"}}, true},
      {"POST", {{"Origin", "http://blog.test:8080"}, {"Referer", "http://evil.test/"}}, false},
      {"GET", {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.test"}}, false},
  };
  for (const Case& c : cases) {
    H headers = c.headers;
    headers.emplace_back("Host", "blog.test:8080");
    headers.emplace_back("Authorization", kGood);
    Response res = Serve(app, c.method, "/admin/tag/add", headers);
    std::string where = std::string(c.method) + " " +
                        (c.headers.empty() ? "" : c.headers[0].first + ": " + c.headers[0].second);
    if (c.refused) {
      EXPECT_EQ(res.Status(), 403) << where;
      EXPECT_EQ(res.Body(), "Forbidden") << where;
      EXPECT_EQ(res.Header("Content-Type"), "text/plain; charset=utf-8");
    } else {
      EXPECT_EQ(res.Status(), 200) << where;
      EXPECT_EQ(res.Body(), "add") << where;
    }
  }
}

}  // namespace
}  // namespace platform::http
