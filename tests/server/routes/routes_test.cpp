// The route table over a container of fakes: the administration area behind its login, and each
// admin write reaching the container's services.
#include "internal/server/routes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "internal/platform/text/base64.hpp"
#include "tests/support/fakes/service_provider.hpp"

namespace blog::server {
namespace {

namespace http = platform::http;

// A form body as a browser encodes it. Tag 3 is sent twice so that the add case can show
// duplicates being dropped with the first order kept: 3, 1, 3 becomes "3 1".
constexpr std::string_view kArticle =
    "title=Go&image=%2Fimg%2Fcover.svg&url=go&text=%3Cp%3EGo%3C%2Fp%3E&publish_time=2021-03-05&"
    "tag=3&tag=1&tag=3";

// The route table over a container of fakes, with an article, a tag and a picture of id 4.
// Post sends a form logged in as admin:secret.
struct Site {
  // Must stay declared before sp, which is built from it. The constructor fills it after sp exists
  // and the tests read its journal afterwards, so the provider and the tests have to share this
  // one object.
  test_support::Fakes fakes;
  std::shared_ptr<test_support::FakeServiceProvider> sp =
      std::make_shared<test_support::FakeServiceProvider>(fakes);
  http::App app{http::Config{}};

  // The credentials and stored rows are set before RegisterRoutes runs, so they are there at
  // whatever moment the routes read them.
  Site(std::string user, std::string password) {
    fakes.env.admin_user = std::move(user);
    fakes.env.admin_password = std::move(password);
    models::Article article;
    article.ID = 4;
    article.URL = "old";
    fakes.articles.stored = {article};
    fakes.tags.stored = {{4, "Go", "old"}};
    fakes.media.stored = {{4, "dot", "image/gif", 43, 1, 1, "ab"}};
    RegisterRoutes(app, sp, std::make_shared<platform::http::LoginGuard>());
  }

  http::Response Post(std::string target, std::string body = {}) {
    http::Request request{
        .method = "POST", .target = std::move(target), .headers = {}, .body = std::move(body)};
    // The login sent is the same whatever user and password the site was given, so the tests vary
    // only the configuration.
    request.headers.Set("Authorization", "Basic " + platform::text::Base64Encode("admin:secret"));
    request.headers.Set("Content-Type", "application/x-www-form-urlencoded");
    return app.Serve(request);
  }

  bool Journaled(std::string_view event) const {
    // Compares whole events, not parts of them, and says nothing about their position.
    return std::ranges::find(fakes.journal.events, event) != fakes.journal.events.end();
  }
};

TEST(Routes, TheAdministrationAreaNeedsBothTheUserAndThePassword) {
  const std::vector<std::pair<std::string, std::string>> logins = {
      {"", ""}, {"admin", ""}, {"", "secret"}, {"admin", "secret"}};
  for (const auto& [user, password] : logins) {
    SCOPED_TRACE("user \"" + user + "\", password \"" + password + "\"");
    Site site(user, password);
    const bool area = !user.empty() && !password.empty();
    const http::Response answer = site.Post("/admin/tag/delete/4");
    // With either half missing the answer is 404 and not a request to log in: the address does not
    // exist at all.
    EXPECT_EQ(answer.Status(), area ? 302 : 404);
    // The journal shows that the delete really ran, or did not, which the status alone would not
    // prove.
    EXPECT_EQ(site.Journaled("tags.Delete 4"), area);
  }
}

// Each write page saves through the container's repositories and transactions, and empties
// the container's cache after the COMMIT.
TEST(Routes, EachAdminWriteGoesThroughTheContainersServices) {
  struct Case {
    std::string target;
    std::string body;
    std::string location;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"/admin/article/add", std::string(kArticle), "/admin", "links.Add 7: 3 1"},
      {"/admin/article/edit/4", std::string(kArticle), "/admin", "articles.Update 4 go"},
      {"/admin/article/delete/4", "", "/admin", "articles.Delete 4"},
      {"/admin/tag/add", "tag=Go&url=go", "/admin/tag", "tags.Add go"},
      {"/admin/tag/edit/4", "tag=Go&url=go", "/admin/tag", "tags.Update 4 go"},
      {"/admin/tag/delete/4", "", "/admin/tag", "tags.Delete 4"},
      {"/admin/media/delete/4", "", "/admin/media", "media.Delete 4"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.target);
    // A new site for each case keeps the journal free of events from earlier requests.
    Site site("admin", "secret");
    const http::Response answer = site.Post(test.target, test.body);
    EXPECT_EQ(answer.Status(), 302) << answer.Body();
    EXPECT_EQ(answer.Header("Location"), test.location);
    EXPECT_TRUE(site.Journaled(test.written));
    const std::vector<std::string>& events = site.fakes.journal.events;
    // Stops the test before the step two places back from the end could leave the vector.
    ASSERT_GE(events.size(), 2U);
    // The order matters: a cache emptied before the COMMIT could be filled again with the old rows
    // by a reader in between.
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"COMMIT", "cache.Empty everywhere"}));
  }
}

// With ACTIVITYPUB off there is no federation, and none of its addresses answer.
TEST(Routes, WithActivityPubOffNoFediverseRouteExists) {
  test_support::Fakes fakes;
  fakes.env.admin_user = "admin";
  fakes.env.admin_password = "secret";
  fakes.env.site_url = "https://blog.example.ru";
  auto sp = std::make_shared<test_support::FakeServiceProvider>(fakes);
  auto federation = fediverse::Federation::Start(*sp);
  ASSERT_TRUE(federation) << federation.error().Text();
  // Success with a null pointer is how Start reports that federation is off; the null is passed on
  // to RegisterRoutes as it is.
  ASSERT_EQ(*federation, nullptr);
  http::App app{http::Config{}};
  RegisterRoutes(app, sp, std::make_shared<platform::http::LoginGuard>(), *federation);
  for (const char* target :
       {"/.well-known/webfinger?resource=acct:blog@blog.example.ru", "/.well-known/nodeinfo",
        "/nodeinfo/2.1", "/ap/actor", "/ap/outbox", "/ap/followers", "/admin/comments"}) {
    http::Request request{.method = "GET", .target = target, .headers = {}, .body = {}};
    // A valid login is sent with each request, so a 404 for /admin/comments means there is no such
    // route, not that the login was refused.
    request.headers.Set("Authorization", "Basic " + platform::text::Base64Encode("admin:secret"));
    EXPECT_EQ(app.Serve(request).Status(), 404) << target;
  }
  // The inbox takes POST, so it is tried apart from the GET addresses above.
  http::Request post{.method = "POST", .target = "/ap/inbox", .headers = {}, .body = "{}"};
  EXPECT_EQ(app.Serve(post).Status(), 404);
}

}  // namespace
}  // namespace blog::server
