/*
 * Checks routing, layers, error handling and rendering by passing requests straight to the
 * application, without sockets. Most route tests share SiteApp, whose endpoints answer with their
 * name and parameters, so the body tells which route ran and what it captured. Other tests build a
 * small application whose handlers record what reached them. An endpoint that returns an empty
 * Error has succeeded; an Error with text goes to the configured error handler.
 */
#include <gtest/gtest.h>

#include "tests/platform/http/serve.hpp"

namespace platform::http {
namespace {

using testing::Named;
using testing::Serve;

// The route table of a small site, shaped like the blog's.
App SiteApp(ErrorHandler onError = {}) {
  // The first Config member is the views, left null because no route here renders a template.
  App app(Config{nullptr, std::move(onError)});
  app.Endpoint(kGetHead, "/", Named("main"));
  app.Endpoint(kGetHead, "/tag/:tag", Named("tag"));
  app.Endpoint(kGetHead, "/article/:article", Named("article"));
  http::Group admin = app.Group("/admin");
  // The group supplies the /admin prefix. The header marks each response that passed through this
  // layer, and Next hands the request on to the routes behind it.
  admin.Layer(kAllMethods, [](Context& c) {
    c.Res().AddHeader("X-Admin", "1");
    return c.Next();
  });
  admin.Endpoint(kGetHead, "/", Named("admin-list"));
  admin.Endpoint(kAllMethods, "/article/edit/:id<int>", Named("edit"));
  admin.Endpoint(kPost | Bit(Method::PATCH) | Bit(Method::DELETE_), "/tag/delete/:id<int>",
                 Named("delete-tag"));
  return app;
}

TEST(Router, MatchesPathsAsTheTableSays) {
  App app = SiteApp();
  // Fixed segments match without regard to case and trailing slashes are dropped, yet a parameter
  // keeps its spelling: /TAG/Sql/ gives tag=Sql, and %2B stays undecoded. An int segment may carry
  // one sign and must fit 64 signed bits, so 9223372036854775807 matches and 9223372036854775808
  // is a 404. It is a filter only: 007 arrives as 007.
  struct Case {
    std::string_view method, target;
    int status;
    std::string_view body;
  } cases[] = {
      {"GET", "/", 200, "main"},
      {"GET", "/?q=1#frag", 200, "main"},
      {"GET", "/TAG/Sql/", 200, "tag tag=Sql"},
      {"GET", "/tag/c%2B%2B", 200, "tag tag=c%2B%2B"},
      {"GET", "/tag/Go///", 200, "tag tag=Go"},
      {"GET", "/tag", 404, "Not Found"},
      {"GET", "/tag/", 404, "Not Found"},
      {"GET", "//tag/x", 404, "Not Found"},
      {"GET", "/article/a/b", 404, "Not Found"},
      {"HEAD", "/article/Hello-World?x", 200, "article article=Hello-World"},
      {"GET", "/admin", 200, "admin-list"},
      {"GET", "/ADMIN/", 200, "admin-list"},
      {"GET", "/admin/article/edit/007", 200, "edit id=007"},
      {"GET", "/admin/article/edit/+7", 200, "edit id=+7"},
      {"PUT", "/admin/article/edit/-9223372036854775808", 200, "edit id=-9223372036854775808"},
      {"GET", "/admin/article/edit/9223372036854775807", 200, "edit id=9223372036854775807"},
      {"GET", "/admin/article/edit/9223372036854775808", 404, "Not Found"},
      {"GET", "/admin/article/edit/12345678901234567890", 404, "Not Found"},
      {"GET", "/admin/article/edit/abc", 404, "Not Found"},
      {"GET", "/admin/article/edit/+", 404, "Not Found"},
      {"GET", "/admin/article/edit/+-1", 404, "Not Found"},
      {"GET", "/admin/article/edit/1e3", 404, "Not Found"},
      {"GET", "/admin/article/edit/", 404, "Not Found"},
      {"GET", "*", 404, "Not Found"},
  };
  for (const Case& c : cases) {
    Response res = Serve(app, c.method, c.target);
    EXPECT_EQ(res.Status(), c.status) << c.method << " " << c.target;
    EXPECT_EQ(res.Body(), c.body) << c.method << " " << c.target;
  }
}

TEST(Router, LayersMatchByPlainPrefixAndResumeTheWalk) {
  App app = SiteApp();
  // No route matches /administrator, yet the layer runs, since its prefix need not end at a
  // segment boundary.
  EXPECT_EQ(Serve(app, "GET", "/administrator").Header("X-Admin"), "1");
  EXPECT_EQ(Serve(app, "GET", "/Admin/article/edit/1").Header("X-Admin"), "1");
  EXPECT_EQ(Serve(app, "GET", "/tag/x").Header("X-Admin"), "");
}

TEST(Router, OtherMethodsGiveMethodNotAllowedWithTheAllowHeaderInFixedOrder) {
  // Declared before the application because the error handler keeps a reference to it.
  std::vector<std::string> seen;
  App app = SiteApp([&](Context& c, const Error& e) -> Error {
    // Allow is read inside the handler, which shows that the router sets it before reporting the
    // 405. An error without a status code counts as 500.
    seen.push_back(std::to_string(e.StatusCode().value_or(500)) + " " + e.Text() + " | " +
                   std::string(c.Res().Header("Allow")));
    return {};
  });
  EXPECT_EQ(Serve(app, "POST", "/").Header("Allow"), "GET, HEAD");
  // The route was registered as POST, PATCH, DELETE; the header lists them in the router's own
  // order.
  EXPECT_EQ(Serve(app, "GET", "/admin/tag/delete/3").Header("Allow"), "POST, DELETE, PATCH");
  EXPECT_EQ(Serve(app, "POST", "/tag/x").Header("Allow"), "GET, HEAD");
  // An integer route that refuses the segment does not count as a route for the path.
  EXPECT_EQ(Serve(app, "GET", "/admin/tag/delete/x").Header("Allow"), "");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "405 Method Not Allowed | GET, HEAD");
  EXPECT_EQ(seen[3], "404 Not Found | ");
}

TEST(Router, MethodsOutsideTheNineAreRefusedWithoutLayersOrErrorHandler) {
  // Set by both the layer and the error handler, so one false value at the end rules out both for
  // all five methods. Method names are compared exactly: lower case and a trailing space are
  // refused too.
  bool ran = false;
  App app(Config{nullptr, [&](Context&, const Error&) -> Error {
                   ran = true;
                   return {};
                 }});
  app.Layer(kAllMethods, "/", [&](Context& c) {
    ran = true;
    return c.Next();
  });
  for (std::string_view method : {"PROPFIND", "get", "Get", "", "GET "}) {
    Response res = Serve(app, method, "/");
    EXPECT_EQ(res.Status(), 400) << method;
    EXPECT_EQ(res.Body(), "Invalid http method");
    EXPECT_EQ(res.Header("Content-Type"), "text/plain; charset=utf-8");
  }
  EXPECT_FALSE(ran);
}

TEST(Router, ErrorHandlerKeepsWhatItSetAndItsFailureGivesBare500) {
  App app(Config{nullptr, [](Context& c, const Error& e) -> Error {
                   // The handler itself fails here, before touching the response, which leads to
                   // the plain 500 checked below.
                   if (e.Text() == "render fails") return Error("no template");
                   c.Res().SetStatus(e.StatusCode().value_or(500));
                   c.Res().SetHeader("X-Error", e.Text());
                   c.Res().SetBody("page for " + e.Text());
                   return {};
                 }});
  app.Endpoint(kGet, "/db", [](Context&) { return Error("db down"); });
  app.Endpoint(kGet, "/render", [](Context&) { return Error("render fails"); });
  app.Endpoint(kGet, "/redirect", [](Context& c) {
    // Redirect sets status and Location and leaves the body alone. The empty Error means success,
    // so the error handler does not run and cannot overwrite them.
    c.Res().SetBody("kept");
    c.Redirect("/Admin/Tag?x=%20");
    return Error();
  });

  Response db = Serve(app, "GET", "/db");
  EXPECT_EQ(db.Status(), 500);
  EXPECT_EQ(db.Header("X-Error"), "db down");
  EXPECT_EQ(db.Body(), "page for db down");

  Response failed = Serve(app, "GET", "/render");
  EXPECT_EQ(failed.Status(), 500);
  EXPECT_EQ(failed.Body(), "Internal Server Error");
  EXPECT_EQ(failed.Header("Content-Type"), "text/plain; charset=utf-8");

  Response redirect = Serve(app, "GET", "/redirect");
  EXPECT_EQ(redirect.Status(), 302);
  EXPECT_EQ(redirect.Header("Location"), "/Admin/Tag?x=%20");
  EXPECT_EQ(redirect.Body(), "kept");
}

TEST(Router, ContextExposesTheRawRequest) {
  App app(Config{});
  app.Endpoint(kPost, "/form", [](Context& c) {
    // Joins the raw parts with bars. The route matches /form, but RawPath still reads /Form/; the
    // query loses its question mark and the fragment, the header is found in another case, and the
    // body stays undecoded. An unknown parameter is empty, hence the bar at the end of the
    // expected text.
    c.Res().SetBody(std::string(c.Method()) + "|" + std::string(c.RawPath()) + "|" +
                    std::string(c.RawQuery()) + "|" + std::string(c.Header("x-token")) + "|" +
                    std::string(c.Body()) + "|" + std::string(c.Param("none")));
    return Error();
  });
  Response res = Serve(app, "POST", "/Form/?a=%41&b#frag", {{"X-Token", "t1"}}, "title=%D0%9F&x=1");
  EXPECT_EQ(res.Body(), "POST|/Form/|a=%41&b|t1|title=%D0%9F&x=1|");
}

// Stands in for the template engine by writing layout, name and title into one string, such as
// _layout(article:Привет). It needs a title in the data unless the name is "missing".
class FakeViews : public Views {
 public:
  Error Render(std::string& out, std::string_view name, const Value& data,
               std::string_view layout) const override {
    // Must come before the title is looked up, as the failing test passes an empty map.
    if (name == "missing") return Error("template missing");
    out =
        std::string(layout) + "(" + std::string(name) + ":" + data.Find("title")->AsString() + ")";
    return {};
  }
};

TEST(Router, RenderSetsHtmlBodyAndLeavesStatusAloneOrResponseUntouchedOnFailure) {
  App app(Config{std::make_shared<FakeViews>(), {}});
  app.Endpoint(kGet, "/ok", [](Context& c) {
    c.Res().SetStatus(201);
    return c.Render("article", Value::Map{{"title", "Привет"}}, "_layout");
  });
  app.Endpoint(kGet, "/missing", [](Context& c) {
    c.Res().SetBody("before");
    // The error is kept and shown in a header instead of being returned; returning it would bring
    // in error handling and hide whether Render itself changed the response.
    Error e = c.Render("missing", Value::Map{}, "_layout");
    c.Res().SetHeader("X-Render", e.Text());
    return Error();
  });
  Response ok = Serve(app, "GET", "/ok");
  EXPECT_EQ(ok.Status(), 201);
  EXPECT_EQ(ok.Body(), "_layout(article:Привет)");
  EXPECT_EQ(ok.Header("Content-Type"), "text/html; charset=utf-8");
  Response missing = Serve(app, "GET", "/missing");
  EXPECT_EQ(missing.Body(), "before");
  EXPECT_EQ(missing.Header("Content-Type"), "");
  EXPECT_EQ(missing.Header("X-Render"), "template missing");
}

TEST(Router, AnExceptionInFrontOfTheRecoveryLayerStillGetsAnAnswer) {
  App app(Config{});
  // No recovery layer is installed, so the exception leaves the whole chain and App::Serve has to
  // turn it into an answer.
  app.Layer(kAllMethods, "/", [](Context&) -> Error { throw std::runtime_error("boom"); });
  Response res = Serve(app, "GET", "/");
  EXPECT_EQ(res.Status(), 500);
  EXPECT_EQ(res.Body(), "Internal Server Error");
}

}  // namespace
}  // namespace platform::http
