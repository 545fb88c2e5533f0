/*
 * Drives a running server over HTTP and checks what stands between a request and the admin pages:
 * the Basic login, the refusal of cross-site posts, the preflight answer, static files and a
 * configuration without credentials. Raw sends a request just as given, while Get, PostForm and
 * Authed add the valid login, so comparing the two tells a challenge from a page that does not
 * exist. Several tests also count the rows of the tag table, which shows whether a refused post
 * wrote something. Fixtures that need other settings override SetUp and call Open with their own
 * SiteOptions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/password/argon2id.hpp"
#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using AdminAccess = AdminSite;

// The challenge header is compared as a whole list, so a second WWW-Authenticate line fails too.
// The allow-origin header is expected on the refusal as well.
void ExpectChallenge(const HttpReply& reply) {
  EXPECT_EQ(reply.status, 401);
  EXPECT_EQ(reply.All("WWW-Authenticate"), std::vector<std::string>{"basic realm=Restricted"});
  EXPECT_EQ(reply.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(reply.body, "Unauthorized");
  EXPECT_EQ(reply.Header("Access-Control-Allow-Origin"), "*");
}

// Each login is tried on a page and on a post that would add a tag; the empty table at the end
// shows that no post got through.
TEST_F(AdminAccess, MissingOrWrongCredentialsGetTheChallengeAndReachNothing) {
  const std::string password(kPassword);
  // The password has a colon in it, and its part before that colon must not be enough: the pair is
  // split at its first colon and the rest is the password. The substr(6) calls cut off "Basic "
  // with its space, and substr(6, 8) keeps eight base64 characters, that is six bytes of the pair.
  const std::vector<std::optional<std::string>> logins = {
      std::nullopt,
      BasicCredentials(kUser, "wrong"),
      BasicCredentials(kUser, password.substr(0, password.find(':'))),
      BasicCredentials(kUser, password + " "),
      BasicCredentials("Editor", password),
      BasicCredentials("", password),
      "Bearer " + BasicCredentials(kUser, password).substr(6),
      "Basic !!not-base64!!",
      "Basic " + BasicCredentials(kUser, password).substr(6, 8),
      "Basic",
      "Basic ",
  };
  for (const auto& login : logins) {
    SCOPED_TRACE(login.value_or("(no Authorization header)"));
    Headers headers;
    if (login) headers.emplace_back("Authorization", *login);
    ExpectChallenge(Raw("GET", "/admin", headers));
    // The login stays in the list, so the post carries the same credentials as the page request
    // before it.
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    ExpectChallenge(Raw("POST", "/admin/tag/add", headers, "tag=Go&url=go"));
    // A valid login clears the address's failures, before they would block it.
    ASSERT_EQ(Get("/admin").status, 200);
  }
  EXPECT_EQ(Count("tag"), 0u);
  EXPECT_THAT(MailsSoFar(), IsEmpty());
}

// Letter case, trailing or doubled slashes, a dot segment, a query and percent escapes (%61 is
// "a", %2F is "/") are tried on the post that adds a tag.
TEST_F(AdminAccess, NoSpellingOfAnAdminPathSkipsTheLogin) {
  for (std::string_view path :
       {"/ADMIN", "/Admin/Tag/Add", "/admin/TAG/add", "/admin/tag/add/", "/admin/tag/add//",
        "/admin/tag/add?next=/", "//admin/tag/add", "/./admin/tag/add", "/admin/./tag/add",
        "/%61dmin/tag/add", "/admin%2Ftag%2Fadd"}) {
    SCOPED_TRACE(path);
    HttpReply reply =
        Raw("POST", path, {{"Content-Type", "application/x-www-form-urlencoded"}}, "tag=Go&url=go");
    // Either answer will do: 401 when the spelling counts as an admin path, 404 when it leads
    // nowhere. The empty tag table below is the real proof.
    EXPECT_TRUE(reply.status == 401 || reply.status == 404) << reply.status;
  }
  EXPECT_EQ(Count("tag"), 0u);
  // The upper-case path is a real page with the login and a challenge without it, so the routing
  // and the login check agree on letter case.
  ExpectChallenge(Raw("GET", "/ADMIN/TAG"));
  EXPECT_EQ(Get("/ADMIN/TAG").status, 200);
}

// A browser first posts without the login, gets the challenge and repeats the post with it.
// The challenge comes before the body is read, so its connection closes and the retry goes on
// a new one.
TEST_F(AdminAccess, AChallengedPostClosesItsConnectionAndTheRetryWithTheLoginWorks) {
  auto client = test_support::HttpClient::Connect(Port());
  ASSERT_NE(client, nullptr);
  const Headers form = {{"Content-Type", "application/x-www-form-urlencoded"}};
  const std::string body = EncodeForm({{"tag", "Go"}, {"url", "go"}});

  auto challenged = client->Request("POST", "/admin/tag/add", form, body);
  ASSERT_TRUE(challenged) << client->LastError();
  ExpectChallenge(*challenged);
  EXPECT_EQ(challenged->Header("Connection"), "close");
  // Asked of the same socket once the reply has been read, because the header only announces the
  // close.
  EXPECT_TRUE(client->PeerClosed());

  Headers withLogin = form;
  withLogin.emplace_back("Authorization", BasicCredentials(kUser, kPassword));
  auto retry = test_support::HttpClient::Connect(Port());
  ASSERT_NE(retry, nullptr);
  auto done = retry->Request("POST", "/admin/tag/add", withLogin, body);
  ASSERT_TRUE(done) << retry->LastError();
  EXPECT_EQ(done->status, 302);
  // Exactly one row: the challenged post left none and the retry added its own.
  EXPECT_EQ(Column("SELECT url FROM tag"), std::vector<std::string>{"go"});
}

TEST_F(AdminAccess, TheSchemeNameMayBeWrittenInAnyLetterCase) {
  // Only the encoded pair, without "Basic ", so that each spelling of the scheme can be put before
  // it.
  const std::string encoded = BasicCredentials(kUser, kPassword).substr(6);
  for (std::string scheme : {"Basic ", "basic ", "BASIC "}) {
    SCOPED_TRACE(scheme);
    HttpReply reply = Raw("GET", "/admin", {{"Authorization", scheme + encoded}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.Has("WWW-Authenticate"));
  }
}

// The login check comes before the lookup of the page: without credentials the path is challenged,
// and only with them does it turn out not to exist.
TEST_F(AdminAccess, PathsThatOnlyBeginWithAdminAreBehindTheLoginToo) {
  ExpectChallenge(Raw("GET", "/administrator"));
  ExpectNotFoundPage(Get("/administrator"));
}

// Browsers send a preflight without credentials, so a challenge here would stop the cross-origin
// request before it was made.
TEST_F(AdminAccess, OptionsIsAnsweredBeforeTheLogin) {
  HttpReply reply = Raw("OPTIONS", "/admin/tag/add",
                        {{"Origin", "http://evil.example"},
                         {"Access-Control-Request-Method", "POST"},
                         {"Access-Control-Request-Headers", "Content-Type, X-Requested-With"}});

  EXPECT_EQ(reply.status, 204);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(reply.Header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(reply.Header("Access-Control-Allow-Methods"), "GET,POST,HEAD,PUT,DELETE,PATCH");
  EXPECT_EQ(reply.Header("Access-Control-Allow-Headers"), "Content-Type, X-Requested-With");
  // Vary may arrive as one line or as several; joined with commas in order, both forms compare
  // equal.
  std::string vary;
  for (const std::string& v : reply.All("Vary")) vary += (vary.empty() ? "" : ", ") + v;
  EXPECT_EQ(vary, "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
  EXPECT_FALSE(reply.Has("WWW-Authenticate"));
  // Without this header browsers do not let a page of another origin read a reply to a request
  // made with credentials.
  EXPECT_FALSE(reply.Has("Access-Control-Allow-Credentials"));

  // The allowed headers echo the requested ones, so a preflight that asks for none gets no such
  // header.
  HttpReply bare = Raw("OPTIONS", "/admin/tag/add");
  EXPECT_EQ(bare.status, 204);
  EXPECT_FALSE(bare.Has("Access-Control-Allow-Headers"));
  EXPECT_EQ(Count("tag"), 0u);
}

// PostForm sends the valid login each time, so a 403 here comes from where the post was made and
// not from who made it.
TEST_F(AdminAccess, CrossSitePostsAreRefusedAndSameOriginPostsWork) {
  const std::string self = "127.0.0.1:" + std::to_string(Port());
  // Each entry gives one sign of a foreign page. The third differs from the server's own origin in
  // the port alone, so comparing host names would not be enough; "null" is what browsers send for
  // an opaque origin.
  const std::vector<Headers> foreign = {
      {{"Origin", "http://evil.example"}},
      {{"Origin", "null"}},
      {{"Origin", "http://127.0.0.1:1"}, {"Host", self}},
      {{"Sec-Fetch-Site", "cross-site"}},
      {{"Referer", "http://evil.example/page"}},
  };
  for (const Headers& headers : foreign) {
    SCOPED_TRACE(headers.front().first + ": " + headers.front().second);
    HttpReply reply = PostForm("/admin/tag/add", {{"tag", "Go"}, {"url", "go"}}, headers);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body, "Forbidden");
    EXPECT_EQ(Count("tag"), 0u);
  }
  EXPECT_THAT(MailsSoFar(), IsEmpty());
  // The same foreign origin may still read a page: the refusal concerns the post, not the GET.
  EXPECT_EQ(Get("/admin/tag/add", {{"Origin", "http://evil.example"}}).status, 200);

  HttpReply sameOrigin = PostForm("/admin/tag/add", {{"tag", "Go"}, {"url", "go"}},
                                  {{"Host", self}, {"Origin", "http://" + self}});
  EXPECT_EQ(sameOrigin.status, 302);
  // With no Origin the Referer decides. This post uses another URL, because one that a tag already
  // has would come back as a form message instead of a redirect.
  HttpReply sameReferer =
      PostForm("/admin/tag/add", {{"tag", "SQL"}, {"url", "sql"}},
               {{"Host", self}, {"Referer", "http://" + self + "/admin/tag/add"}});
  EXPECT_EQ(sameReferer.status, 302);
  EXPECT_EQ(Column("SELECT url FROM tag ORDER BY url"), (std::vector<std::string>{"go", "sql"}));
}

// The Accept header chooses between JSON and the page, and the login is needed for either.
TEST_F(AdminAccess, MetricsAnswerJsonOrAPageAndRefuseHead) {
  HttpReply json = Get("/admin/metrics", {{"Accept", "application/json"}});
  ASSERT_EQ(json.status, 200);
  EXPECT_THAT(json.Header("Content-Type"), StartsWith("application/json"));
  // With exceptions switched off, a parse error gives a discarded value, which the next line turns
  // into a failure that shows the body.
  const auto figures = nlohmann::json::parse(json.body, nullptr, false);
  ASSERT_FALSE(figures.is_discarded()) << json.body;
  for (const char* member : {"cpu", "ram", "conns"}) {
    EXPECT_TRUE(figures["pid"][member].is_number()) << "pid." << member << " in " << json.body;
  }
  for (const char* member : {"cpu", "ram", "total_ram", "load_avg", "conns"}) {
    EXPECT_TRUE(figures["os"][member].is_number()) << "os." << member << " in " << json.body;
  }
  EXPECT_GT(figures["pid"]["ram"].get<double>(), 0) << json.body;
  // The figures differ from machine to machine, so they are only compared with each other: process
  // memory within used memory, used within total.
  EXPECT_GE(figures["os"]["total_ram"].get<double>(), figures["os"]["ram"].get<double>());
  EXPECT_GE(figures["os"]["ram"].get<double>(), figures["pid"]["ram"].get<double>());

  // JSON is named here too, but after HTML, and the page is what comes back.
  HttpReply page = Get("/admin/metrics", {{"Accept", "text/html,application/json"}});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  ExpectChallenge(Raw("GET", "/admin/metrics", {{"Accept", "application/json"}}));

  HttpReply head = Authed("HEAD", "/admin/metrics");
  EXPECT_EQ(head.status, 405);
  EXPECT_EQ(head.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(head.body, "");
  // The refused HEAD is reported by mail. It is collected before the next request, so the one
  // message can only belong to the HEAD.
  auto mails = WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(FailureMailText(mails[0]), "Код: 405\r\nТекст: Method Not Allowed\r\n");

  HttpReply post = Authed("POST", "/admin/metrics");
  ExpectInternalErrorPage(post, 405);
  EXPECT_EQ(post.Header("Allow"), "GET, HEAD");
}

// The password kept as an Argon2id hash (ADMIN_PASSWORD_HASH) instead of in the clear: the
// same login gets in, every time, and any other password gets the challenge.
class HashedPassword : public AdminSite {
 public:
  void SetUp() override {
    auto hash = platform::password::HashPassword(kPassword);
    ASSERT_TRUE(hash) << hash.error().Text();
    SiteOptions options;
    // The clear password is emptied, so only the hash can let the login in.
    options.adminPassword = "";
    options.config = {"ADMIN_PASSWORD_HASH=" + *hash};
    Open(options);
  }
};

TEST_F(HashedPassword, TheHashedLoginGetsInAndAnyOtherPasswordIsChallenged) {
  for (int visit = 0; visit < 2; ++visit) EXPECT_EQ(Authed("GET", "/admin/tag").status, 200);
  HttpReply wrong =
      Raw("GET", "/admin/tag", {{"Authorization", BasicCredentials(kUser, "s3cr:et")}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_TRUE(wrong.Has("WWW-Authenticate"));
}

class NoAdminArea : public AdminSite {
 public:
  // Opens nothing, because the test itself opens a site for each set of options.
  void SetUp() override {}
};

// Leaving out either half of the credentials removes the admin area altogether: the paths give the
// not-found page and never a challenge, even to a request that carries the usual login.
TEST_F(NoAdminArea, WithoutTheUserOrThePasswordAdminPathsAreNotFound) {
  SiteOptions noPassword;
  noPassword.adminPassword = "";
  SiteOptions noUser;
  noUser.adminUser = "";
  for (const SiteOptions& options : {noPassword, noUser}) {
    SCOPED_TRACE("user \"" + options.adminUser + "\", password \"" + options.adminPassword + "\"");
    Open(options);
    // A fatal assertion inside Open returns from Open alone. Without this check the loop would go
    // on with requests to a server that never started.
    if (HasFatalFailure() || IsSkipped()) return;
    for (std::string_view path : {"/admin", "/admin/", "/admin/tag", "/admin/metrics"}) {
      HttpReply reply = Raw("GET", path);
      ExpectNotFoundPage(reply);
      EXPECT_FALSE(reply.Has("WWW-Authenticate")) << path;
    }
    ExpectNotFoundPage(Get("/admin/tag"));
    ExpectNotFoundPage(PostForm("/admin/tag/add", {{"tag", "Go"}, {"url", "go"}}));
    EXPECT_EQ(Count("tag"), 0u);
  }
}

// A static directory of the test's own.
class StaticFiles : public AdminSite {
 public:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/e2e-admin-web-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    web_ = pattern;
    // The style sheet lies under admin/, so its URL falls among the paths that otherwise ask for
    // the login.
    std::filesystem::create_directories(web_ / "admin");
    std::ofstream(web_ / "admin" / "site.css") << kCss;
    std::ofstream(web_ / "index.html") << "<p>static index</p>";
    SiteOptions options;
    options.web = web_;
    Open(options);
  }
  void TearDown() override {
    // The server stops first, since it serves files from the directory removed next.
    app_.reset();
    std::filesystem::remove_all(web_);
  }

  static constexpr std::string_view kCss = "body { color: #333; }\n";
  std::filesystem::path web_;
};

TEST_F(StaticFiles, FilesUnderAdminAreServedWithoutLoginOrCorsHeaders) {
  HttpReply css = Raw("GET", "/admin/site.css");
  ASSERT_EQ(css.status, 200);
  EXPECT_EQ(css.body, kCss);
  EXPECT_THAT(css.Header("Content-Type"), StartsWith("text/css"));
  EXPECT_FALSE(css.Has("Access-Control-Allow-Origin"));
  EXPECT_FALSE(css.Has("WWW-Authenticate"));
  const std::string modified = css.Header("Last-Modified");
  ASSERT_THAT(modified, HasSubstr(" GMT"));

  // The server's own Last-Modified sent back means the file has not changed since, so the reply
  // has no body.
  HttpReply unchanged = Raw("GET", "/admin/site.css", {{"If-Modified-Since", modified}});
  EXPECT_EQ(unchanged.status, 304);
  EXPECT_EQ(unchanged.body, "");

  // Ranges are not honoured: a request for the first byte gets the whole file with 200, not 206.
  HttpReply ranged = Raw("GET", "/admin/site.css", {{"Range", "bytes=0-0"}});
  EXPECT_EQ(ranged.status, 200);
  EXPECT_EQ(ranged.body, kCss);

  // A HEAD reports the length of the file it does not send.
  HttpReply head = Raw("HEAD", "/admin/site.css");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("Content-Length"), std::to_string(kCss.size()));
  EXPECT_EQ(head.body, "");

  // An index.html in the static directory is served at the root. A path under /admin with no file
  // behind it falls through to the login.
  EXPECT_EQ(Raw("GET", "/").body, "<p>static index</p>");
  ExpectChallenge(Raw("GET", "/admin/missing.css"));
}

// %00 decodes to a zero byte, which gets a plain-text 400 instead of the not-found page.
TEST_F(StaticFiles, ANulByteInThePathIsRefused) {
  HttpReply reply = Raw("GET", "/%00");
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.body, "Are you a hacker?");
  EXPECT_EQ(reply.Header("Content-Type"), "text/plain; charset=utf-8");
}

}  // namespace
}  // namespace admin_e2e
