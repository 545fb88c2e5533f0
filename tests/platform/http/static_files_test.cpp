/*
 * Checks a layer that answers GET and HEAD from files on disk, then, apart from it, media type
 * sniffing and HTTP date parsing. Every fixture test gets its own temporary tree and an App whose
 * file layer is added ahead of two endpoints answering "route", so the body tells whether disk or
 * endpoint replied. Most tests hand a request to the App through Serve; one goes through a
 * connected client, where framing matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "internal/platform/http/http_date.hpp"
#include "internal/platform/http/layers.hpp"
#include "internal/platform/http/media_type.hpp"
#include "internal/platform/password/credentials.hpp"
#include "tests/platform/http/serve.hpp"
#include "tests/platform/http/server_fixture.hpp"

namespace platform::http {
namespace {

namespace fs = std::filesystem;
using testing::Named;
using testing::Serve;

// The temporary stream closes at the end of its statement, so the content is on file before the
// next request. An existing file is truncated.
void Write(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A response carries either an open file or a body in memory; this reads whichever it has. A short
// read trims the result and a failed one gives an empty string.
std::string BodyOf(const Response& res) {
  if (!res.File()) return res.Body();
  std::string out(res.File()->Size(), '\0');
  auto n = res.File()->ReadAt(0, out.data(), out.size());
  out.resize(n ? *n : 0);
  return out;
}

// The length is explicit because the bytes include NULs: built from the pointer alone, the string
// would end after 8 of its 16 bytes.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

// A static directory "web" inside a temporary root that also holds a secret beside it.
class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/http-static-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    web_ = root_ / "web";
    Write(root_ / "secret.txt", "top secret");
    Write(web_ / "index.html", "<h1>home</h1>");
    Write(web_ / "css/site.css", "body{}");
    Write(web_ / "admin/site.css", "admin{}");
    // This file and README have no extension, so their types can only come from their content.
    Write(web_ / "logo", kPng);
    Write(web_ / "README", "plain words\n");
    Write(web_ / "docs/index.html", "<p>docs</p>");
    // A directory without an index.html gives the layer nothing to serve, which lets "/empty"
    // reach its endpoint.
    fs::create_directories(web_ / "empty");
    app_ = std::make_unique<App>(Config{});
    app_->Layer(kGetHead, "/", StaticFiles(web_.string()));
    app_->Endpoint(kAllMethods, "/empty", Named("route"));
    // The same path exists on disk: "body{}" means the file answered, "route" the endpoint.
    app_->Endpoint(kAllMethods, "/css/site.css", Named("route"));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, web_;
  std::unique_ptr<App> app_;
};

TEST_F(StaticFilesTest, ServesFilesWithTypeAndModificationTime) {
  struct Case {
    std::string_view target, type, body;
  } cases[] = {
      {"/", "text/html; charset=utf-8", "<h1>home</h1>"},
      {"/index.html", "text/html; charset=utf-8", "<h1>home</h1>"},
      {"/css/site.css", "text/css; charset=utf-8", "body{}"},
      {"/CSS/SITE.CSS/", "", "route"},  // file names keep their case; routes do not
      {"/css//site.css/", "text/css; charset=utf-8", "body{}"},
      {"/css/./../css/site.css", "text/css; charset=utf-8", "body{}"},
      {"/logo", "image/png", kPng},
      {"/README", "text/plain; charset=utf-8", "plain words\n"},
      {"/docs", "text/html; charset=utf-8", "<p>docs</p>"},
      {"/docs/", "text/html; charset=utf-8", "<p>docs</p>"},
      {"/%64ocs/index%2Ehtml", "text/html; charset=utf-8", "<p>docs</p>"},
  };
  for (const Case& c : cases) {
    Response res = Serve(*app_, "GET", c.target);
    EXPECT_EQ(res.Header("Content-Type"), c.type) << c.target;
    EXPECT_EQ(BodyOf(res), c.body) << c.target;
  }
  // The expected date comes from the file itself, in whole seconds, as HTTP dates have no
  // fraction.
  struct stat st {};
  ASSERT_EQ(::stat((web_ / "css/site.css").c_str(), &st), 0);
  Response css = Serve(*app_, "GET", "/css/site.css");
  EXPECT_EQ(css.Header("Last-Modified"), FormatHttpDate(st.st_mtim.tv_sec));
  EXPECT_FALSE(css.HeaderList().Has("Cache-Control"));
  EXPECT_FALSE(css.HeaderList().Has("Content-Encoding"));
}

TEST_F(StaticFilesTest, NamesOfNothingPassOnWithAClearedResponse) {
  // The last two are malformed percent escapes; they end as "Not Found", not as a 400.
  for (std::string_view target : {"/empty", "/empty/", "/nothing.css", "/%zz", "/%2"}) {
    Response res = Serve(*app_, "GET", target);
    bool routed = target.starts_with("/empty");
    EXPECT_EQ(res.Header("Last-Modified"), "") << target;
    if (routed) {
      EXPECT_EQ(res.Header("Content-Type"), "") << target;
    }
    EXPECT_EQ(res.Body(), routed ? "route" : "Not Found") << target;
  }
  // Only GET and HEAD are served from disk.
  EXPECT_EQ(Serve(*app_, "POST", "/css/site.css").Body(), "route");
}

// A path found empty is remembered for a moment, not for good: a file put there afterwards is
// served once that moment has passed, below a directory that was not there either.
TEST_F(StaticFilesTest, AFileAddedWhereNothingWasIsServedSoonAfter) {
  for (std::string_view target : {"/late.txt", "/later/late.txt"}) {
    SCOPED_TRACE(target);
    // This first miss is what gets remembered, so it must come before the file is written.
    EXPECT_EQ(Serve(*app_, "GET", target).Body(), "Not Found");
    // The leading slash has to go: joining an absolute path with operator/ would discard web_.
    Write(web_ / std::string(target.substr(1)), "late");
    std::string body;
    // Polls for at most 60 × 50 ms, about 3 seconds, and stops at the first hit.
    for (int i = 0; i < 60 && body != "late"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      body = BodyOf(Serve(*app_, "GET", target));
    }
    EXPECT_EQ(body, "late");
  }
}

// What is remembered as missing below a directory that exists is that path alone.
TEST_F(StaticFilesTest, APathOfNothingHidesNothingBesideIt) {
  // Each miss precedes the hit beside it, so a miss remembered too broadly would hide the file.
  EXPECT_EQ(Serve(*app_, "GET", "/css/nothing.css").Body(), "Not Found");
  EXPECT_EQ(BodyOf(Serve(*app_, "GET", "/css/site.css")), "body{}");
  EXPECT_EQ(Serve(*app_, "GET", "/docs/nothing/deeper").Body(), "Not Found");
  EXPECT_EQ(BodyOf(Serve(*app_, "GET", "/docs/")), "<p>docs</p>");
}

TEST_F(StaticFilesTest, NoPathLeavesTheDirectory) {
  for (std::string_view target :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt", "/css/..%2f..%2fsecret.txt",
        "/css/../../secret.txt", "//..//..//secret.txt", "/..%2F..%2F..%2Fsecret.txt",
        "/.%2e/secret.txt", "/%2e%2e%5csecret.txt", "/css/%2e%2e/%2e%2e/%2e%2e/secret.txt"}) {
    Response res = Serve(*app_, "GET", target);
    EXPECT_EQ(res.Body(), "Not Found") << target;
    // An opened file would not show in Body(), hence the separate check.
    EXPECT_FALSE(res.File()) << target;
  }
}

// A C file call stops at the first NUL, so "/index.html%00.png" would otherwise name index.html.
TEST_F(StaticFilesTest, ANulByteIsRefused) {
  for (std::string_view target : {"/%00", "/css/%00.css", "/index.html%00.png"}) {
    Response res = Serve(*app_, "GET", target);
    EXPECT_EQ(res.Status(), 400) << target;
    EXPECT_EQ(res.Body(), "Are you a hacker?");
    EXPECT_EQ(res.Header("Content-Type"), "text/plain; charset=utf-8");
  }
}

TEST_F(StaticFilesTest, IfModifiedSinceGives304WhenNotOlderThanTheFile) {
  std::string lastModified(Serve(*app_, "GET", "/css/site.css").Header("Last-Modified"));
  auto mtime = ParseHttpDate(lastModified);
  ASSERT_TRUE(mtime);
  // An equal or later date gives 304 and one a second earlier 200. A date that doesn't parse
  // counts as no condition.
  struct Case {
    std::string since;
    int status;
  } cases[] = {
      {lastModified, 304},
      {FormatHttpDate(*mtime + 3600), 304},
      {FormatHttpDate(*mtime - 1), 200},
      {"yesterday", 200},
      {"", 200},
  };
  for (const Case& c : cases) {
    Response res = Serve(*app_, "GET", "/css/site.css", {{"If-Modified-Since", c.since}});
    EXPECT_EQ(res.Status(), c.status) << c.since;
    EXPECT_EQ(BodyOf(res).empty(), c.status == 304) << c.since;
  }
}

TEST_F(StaticFilesTest, OpenedFilesAreReusedForAWhile) {
  EXPECT_EQ(BodyOf(Serve(*app_, "GET", "/css/site.css")), "body{}");
  // Deployments replace files rather than rewrite them in place.
  Write(web_ / "css/site.css.new", "body{color:red}");
  // Renaming leaves the old file's data readable through a handle already open, so the old body
  // below shows that the handle was reused. Reopening by name would give the red one.
  fs::rename(web_ / "css/site.css.new", web_ / "css/site.css");
  EXPECT_EQ(BodyOf(Serve(*app_, "GET", "/css/site.css")), "body{}");
}

TEST_F(StaticFilesTest, OverTheWireRangeIsIgnoredHeadHasNoBodyAndBigFilesArriveWhole) {
  std::string big;
  // Running numbers make a lost, repeated or swapped piece visible. They come to 228,890 bytes.
  for (int i = 0; i < 40'000; ++i) big += std::to_string(i) + ",";
  Write(web_ / "big.txt", big);
  auto app = std::make_unique<App>(Config{});
  app->Layer(kGetHead, "/", StaticFiles(web_.string()));
  testing::Served s(std::move(app));
  auto c = s.Connect();
  // Asks for one byte, yet the full six must come back with status 200.
  auto ranged = c->Request("GET", "/css/site.css", {{"Range", "bytes=0-0"}});
  ASSERT_TRUE(ranged) << c->LastError();
  EXPECT_EQ(ranged->status, 200);
  EXPECT_EQ(ranged->body, "body{}");
  EXPECT_FALSE(ranged->Has("Content-Range"));
  EXPECT_FALSE(ranged->Has("Accept-Ranges"));
  // HEAD announces the full length. Body bytes sent by mistake would spoil the next answer on this
  // connection.
  auto head = c->Request("HEAD", "/big.txt");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->Header("Content-Length"), std::to_string(big.size()));
  auto whole = c->Request("GET", "/big.txt");
  ASSERT_TRUE(whole) << c->LastError();
  EXPECT_EQ(whole->body, big);
  auto after = c->Request("GET", "/");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "<h1>home</h1>");
}

// The file layer is added first and ends the request when it finds a file, so neither CORS nor the
// login runs. A missing name falls through to the login and gets 401.
TEST_F(StaticFilesTest, StaticFilesUnderAdminNeedNoAuthenticationAndCarryNoCors) {
  App app(Config{});
  app.Layer(kGetHead, "/", StaticFiles(web_.string()));
  app.Layer(kAllMethods, "/", Cors());
  app.Layer(kAllMethods, "/", Recover());
  app.Group("/admin").Layer(kAllMethods,
                            BasicAuth(platform::password::PlainCredentials("admin", "secret"),
                                      std::make_shared<LoginGuard>()));
  Response file = Serve(app, "GET", "/admin/site.css");
  EXPECT_EQ(file.Status(), 200);
  EXPECT_EQ(BodyOf(file), "admin{}");
  EXPECT_EQ(file.Header("Access-Control-Allow-Origin"), "");
  EXPECT_EQ(Serve(app, "GET", "/admin/other.css").Status(), 401);
}

TEST(MediaType, SniffsWhatTheExtensionDoesNotTell) {
  using namespace std::string_view_literals;
  // The sv suffix keeps heads with NUL bytes whole. The mp4 literal is split because "\x18f" would
  // read as a single escape.
  struct Case {
    std::string_view head, type;
  } cases[] = {
      {"  \n<!DOCTYPE html><html>", "text/html; charset=utf-8"},
      {"<HTML>", "text/html; charset=utf-8"},
      {"<p>text", "text/html; charset=utf-8"},
      {"<!-- note -->", "text/html; charset=utf-8"},
      {"<pre>x", "text/plain; charset=utf-8"},
      {"<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"%PDF-1.7", "application/pdf"},
      {"GIF89a....", "image/gif"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"RIFF\x10\0\0\0WEBPVP8 "sv, "image/webp"},
      {"\0\0\0\x18"
       "ftypmp42\0\0\0\0mp41isom"sv,
       "video/mp4"},
      {"wOF2abc", "font/woff2"},
      {"PK\x03\x04", "application/zip"},
      {"\xEF\xBB\xBFtext", "text/plain; charset=utf-8"},
      {"just words\r\n", "text/plain; charset=utf-8"},
      {"", "text/plain; charset=utf-8"},
      {"bin\x01\x02"sv, "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffMediaType(c.head), c.type) << c.head;
  EXPECT_EQ(MediaTypeByExtension("/a/b/Photo.JPG"), "image/jpeg");
  // A dot in a directory name doesn't start an extension.
  EXPECT_EQ(MediaTypeByExtension("/a.b/noext"), "");
}

TEST(HttpDate, ParsesTheThreeFormsAndRefusesTheRest) {
  // One instant in three notations: the two-digit year 94 means 1994, and the last form pads the
  // day with a space.
  const std::int64_t t = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(FormatHttpDate(t), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), t);
  EXPECT_EQ(ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), t);
  EXPECT_EQ(ParseHttpDate("Sun Nov  6 08:49:37 1994"), t);
  // Refused are a missing zone, a day its month lacks, hours 24 and 25, minute 60, a bare date and
  // empty text.
  for (std::string_view bad : {"Sun, 06 Nov 1994 08:49:37", "Sun, 31 Feb 1994 08:49:37 GMT",
                               "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                               "Sun, 06 Nov 1994 08:60:37 GMT", "06 Nov 1994", ""}) {
    EXPECT_FALSE(ParseHttpDate(bad)) << bad;
  }
}

}  // namespace
}  // namespace platform::http
