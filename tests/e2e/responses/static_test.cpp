/*
 * Checks the headers and bodies of static files against a real server that serves a temporary
 * directory made for each test. SetUp writes three files, StartWith starts the server on that
 * directory with the config lines under test, and requests then go through the Request helper of
 * the base fixture. The tests cover the server without the cache and compression keys, with
 * caching alone, and with both together. The last one carries the entity tags from its first
 * requests across a change of the file on disk, so its steps depend on their order.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "tests/e2e/responses/responses.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::Headers;
using test_support::HttpReply;

constexpr std::string_view kYear = "public, max-age=31536000, immutable";
constexpr std::string_view kHour = "public, max-age=3600";
constexpr std::string_view kFuture = "Sun, 01 Jan 2040 00:00:00 GMT";
constexpr std::string_view kPast = "Sat, 01 Jan 2000 00:00:00 GMT";

std::string Stylesheet(std::string_view colour) {
  // 120 rules of 24 to 26 bytes give 3010 bytes for "red", repetitive text that is worth
  // compressing. The colour changes both content and length, so "blue" is told apart from "red" by
  // the body alone.
  std::string css;
  for (int i = 0; i < 120; ++i) {
    css += ".rule-" + std::to_string(i) + " { color: " + std::string(colour) + "; }\n";
  }
  return css;
}

// A static directory of its own, so that a test may change a file in it.
class StaticResponses : public e2e::Site {
 protected:
  void SetUp() override {
    Site::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked here before going on without a database.
    if (IsSkipped() || HasFatalFailure()) return;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/e2e-static-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    web_ = pattern;
    Write("site.css", Stylesheet("red"));
    Write("small.txt", "short\n");
    // 4000 equal bytes would shrink well, so if this file goes out unencoded, its size is not the
    // reason.
    Write("picture.png", "\x89PNG\r\n\x1A\n" + std::string(4000, '\x01'));
  }
  void TearDown() override {
    // The server is stopped before the directory it serves is removed. web_ stays empty when SetUp
    // returned early, and then there is nothing to delete.
    app_.reset();
    if (!web_.empty()) fs::remove_all(web_);
  }

  void Write(const std::string& name, const std::string& content) {
    // The temporary stream is closed at the end of the statement, so the content is on disk when
    // Write returns. An existing file is truncated and rewritten in place.
    std::ofstream(web_ / name, std::ios::binary) << content;
  }

  void StartWith(const std::vector<std::string>& extra) {
    test_support::AppOptions base;
    // Start replaces the config of the options it is given, so the config lines travel in extra
    // and base carries the directory.
    base.web = web_;
    Start(extra, base);
  }

  fs::path web_;
};

TEST_F(StaticResponses, WithoutTheKeysFilesGoOutAsBefore) {
  ASSERT_NO_FATAL_FAILURE(StartWith({}));
  HttpReply r = Request("GET", "/site.css?v=1", {{"Accept-Encoding", "br, gzip"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, Stylesheet("red"));
  EXPECT_TRUE(r.Has("Last-Modified"));
  for (const char* name : {"Cache-Control", "ETag", "Content-Encoding", "Vary"}) {
    EXPECT_FALSE(r.Has(name)) << name;
  }
  EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
  // "*" matches any existing file, so a 200 shows that the condition is not looked at without the
  // key.
  EXPECT_EQ(Request("GET", "/site.css", {{"If-None-Match", "*"}}).status, 200);
}

TEST_F(StaticResponses, StaticCacheGivesVersionedAddressesAYearAndAnswersBothValidators) {
  ASSERT_NO_FATAL_FAILURE(StartWith({"STATIC_CACHE=on"}));
  // The year needs a parameter named exactly v with a value: "v=" and "version=1" both fall back
  // to the hour.
  for (const auto& [target, cacheControl] : std::vector<std::pair<std::string, std::string_view>>{
           {"/site.css?v=1", kYear},
           {"/site.css?x=1&v=abc", kYear},
           {"/site.css", kHour},
           {"/site.css?v=", kHour},
           {"/site.css?version=1", kHour},
           {"/picture.png", kHour},
       }) {
    HttpReply r = Request("GET", target);
    EXPECT_EQ(r.status, 200) << target;
    EXPECT_EQ(r.Header("Cache-Control"), cacheControl) << target;
    EXPECT_FALSE(r.Has("Content-Encoding")) << target;
  }

  HttpReply full = Request("GET", "/site.css?v=1");
  const std::string tag = full.Header("ETag");
  const std::string modified = full.Header("Last-Modified");
  // A leading quote means a strong tag. The "W/" case below turns it into a weak one, which must
  // still match.
  ASSERT_TRUE(tag.starts_with('"')) << tag;
  struct Case {
    Headers headers;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {{{"If-None-Match", tag}}, 304},
           {{{"If-None-Match", "W/" + tag}}, 304},
           {{{"If-None-Match", "*"}}, 304},
           {{{"If-None-Match", "\"x\", " + tag}}, 304},
           {{{"If-None-Match", "\"x\""}}, 200},
           // If-None-Match decides alone when both are sent.
           {{{"If-None-Match", "\"x\""}, {"If-Modified-Since", std::string(kFuture)}}, 200},
           {{{"If-None-Match", tag}, {"If-Modified-Since", std::string(kPast)}}, 304},
           {{{"If-Modified-Since", std::string(kFuture)}}, 304},
           {{{"If-Modified-Since", modified}}, 304},
           {{{"If-Modified-Since", std::string(kPast)}}, 200},
       }) {
    // HEAD has to give the same status and validators as GET, and a 304 repeats the headers of the
    // full reply.
    for (std::string_view method : {"GET", "HEAD"}) {
      HttpReply r = Request(method, "/site.css?v=1", c.headers);
      SCOPED_TRACE(std::string(method) + " " + c.headers.front().second);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.Header("ETag"), tag);
      EXPECT_EQ(r.Header("Cache-Control"), kYear);
      EXPECT_EQ(r.Header("Last-Modified"), modified);
      if (c.status == 304 || method == "HEAD") {
        EXPECT_EQ(r.body, "");
      }
    }
  }
}

TEST_F(StaticResponses, TextFilesAreCompressedOnceAndAFileChangedOnDiskGetsNewBytesAndValidators) {
  ASSERT_NO_FATAL_FAILURE(StartWith({"STATIC_CACHE=on", "COMPRESSION=br,gzip"}));
  const std::string css = Stylesheet("red");

  std::map<std::string, std::string> tags;
  for (const char* encoding : {"br", "gzip", "identity"}) {
    SCOPED_TRACE(encoding);
    const Headers accept = {{"Accept-Encoding", encoding}};
    HttpReply r = Request("GET", "/site.css?v=1", accept);
    EXPECT_EQ(r.status, 200);
    // A reply without Content-Encoding counts as identity, which lets one loop check three
    // encodings.
    EXPECT_EQ(r.Has("Content-Encoding") ? r.Header("Content-Encoding") : "identity", encoding);
    EXPECT_EQ(r.Header("Content-Type"), "text/css; charset=utf-8");
    // The length is that of the bytes sent, after compression. Vary is compared as a whole list,
    // so a second Vary line would fail, and the identity reply needs it too.
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(r.All("Vary"), std::vector<std::string>{"Accept-Encoding"});
    EXPECT_EQ(r.Header("Cache-Control"), kYear);
    EXPECT_EQ(e2e::DecodedBody(r), css);
    tags[encoding] = r.Header("ETag");

    HttpReply head = Request("HEAD", "/site.css?v=1", accept);
    for (const char* name :
         {"Content-Encoding", "Content-Length", "ETag", "Vary", "Content-Type"}) {
      EXPECT_EQ(head.All(name), r.All(name)) << name;
    }
    Headers again = accept;
    again.emplace_back("If-None-Match", tags[encoding]);
    EXPECT_EQ(Request("GET", "/site.css?v=1", again).status, 304);
  }
  // A set drops duplicates, so size 3 means that each encoding has a tag of its own.
  EXPECT_EQ(std::set<std::string>({tags["br"], tags["gzip"], tags["identity"]}).size(), 3u);
  // The br tag does not validate the gzip form of the same file, so the reply is a full one.
  EXPECT_EQ(
      Request("GET", "/site.css", {{"Accept-Encoding", "gzip"}, {"If-None-Match", tags["br"]}})
          .status,
      200);
  EXPECT_EQ(CurlCompressed("/site.css"), css);

  // One is text but 6 bytes long, the other is long but an image. Neither is encoded, so neither
  // varies, yet both keep a tag.
  for (const char* small : {"/small.txt", "/picture.png"}) {
    HttpReply r = Request("GET", small, {{"Accept-Encoding", "br"}});
    EXPECT_FALSE(r.Has("Content-Encoding")) << small;
    EXPECT_FALSE(r.Has("Vary")) << small;
    EXPECT_TRUE(r.Has("ETag")) << small;
  }

  // Changed in place, and a later modification time than any second so far.
  const std::string blue = Stylesheet("blue");
  Write("site.css", blue);
  // UTIME_OMIT leaves the access time alone. Last-Modified counts whole seconds, so without the 5
  // extra seconds a quick rewrite could carry the same date as before.
  timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (web_ / "site.css").c_str(), times, 0), 0);
  HttpReply changed;
  // The server keeps a file it opened for up to about fifteen seconds.
  for (int i = 0; i < 100 && e2e::DecodedBody(changed) != blue; ++i) {
    // 100 rounds of 250 ms give 25 seconds, longer than the server may hold on to the old file.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    changed = Request("GET", "/site.css", {{"Accept-Encoding", "br"}});
  }
  EXPECT_EQ(changed.Header("Content-Encoding"), "br");
  EXPECT_EQ(e2e::DecodedBody(changed), blue);
  EXPECT_NE(changed.Header("ETag"), tags["br"]);
  EXPECT_EQ(Request("GET", "/site.css", {{"Accept-Encoding", "br"}, {"If-None-Match", tags["br"]}})
                .status,
            200);
  HttpReply gzip = Request("GET", "/site.css", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(e2e::DecodedBody(gzip), blue);
  EXPECT_NE(gzip.Header("ETag"), tags["gzip"]);
  // small.txt still has its time from SetUp, so a different date here shows that the new
  // modification time is reported.
  EXPECT_NE(gzip.Header("Last-Modified"), Request("GET", "/small.txt").Header("Last-Modified"));
}

}  // namespace
