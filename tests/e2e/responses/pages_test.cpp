#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/e2e/responses/responses.hpp"

namespace {

using e2e::Contains;
using e2e::Headers;
using test_support::HttpReply;

const std::vector<std::string> kPages = {"/", "/tag/tools", "/article/first"};

class Pages : public e2e::Site {
 protected:
  void Seed() {
    const auto id = e2e::InsertArticle(
        *db_, {.url = "first", .title = "Первая", .text = "<p>" + std::string(3000, 'a') + "</p>"});
    e2e::Link(*db_, id, e2e::InsertTag(*db_, "tools", "Инструменты"));
  }
};

void ExpectPageHeaders(const HttpReply& r) {
  EXPECT_TRUE(r.Header("ETag").starts_with('"')) << r.Header("ETag");
  EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(r.Header("Referrer-Policy"), "strict-origin-when-cross-origin");
}

TEST_F(Pages, CarryAnEntityTagAndAnswerAMatchingIfNoneMatchWith304) {
  Seed();
  ASSERT_NO_FATAL_FAILURE(Start({}));
  for (const std::string& page : kPages) {
    SCOPED_TRACE(page);
    // Compression is off unless configured: the request's Accept-Encoding changes nothing.
    HttpReply full = Request("GET", page, {{"Accept-Encoding", "br, gzip"}});
    ASSERT_EQ(full.status, 200);
    ExpectPageHeaders(full);
    EXPECT_FALSE(full.Has("Content-Encoding"));
    EXPECT_EQ(full.All("Vary"), std::vector<std::string>{"Origin"});
    const std::string tag = full.Header("ETag");

    struct Case {
      std::string ifNoneMatch;
      int status;
    };
    for (const Case& c : std::vector<Case>{
             {tag, 304},
             {"W/" + tag, 304},
             {"*", 304},
             {"\"other\", W/\"more\" ," + tag, 304},
             {"\"a,b\", " + tag, 304},
             {"\"other\"", 200},
             {tag.substr(1, tag.size() - 2), 200},
             {"", 200},
         }) {
      SCOPED_TRACE(c.ifNoneMatch);
      for (std::string_view method : {"GET", "HEAD"}) {
        HttpReply r = Request(method, page,
                              {{"If-None-Match", c.ifNoneMatch},
                               // Only If-None-Match counts where a request carries both.
                               {"If-Modified-Since", "Sun, 01 Jan 2040 00:00:00 GMT"}});
        EXPECT_EQ(r.status, c.status) << method;
        EXPECT_EQ(r.Header("ETag"), tag) << method;
        EXPECT_EQ(r.Header("Cache-Control"), "no-cache") << method;
        if (c.status == 304) {
          EXPECT_EQ(r.body, "");
          EXPECT_FALSE(r.Has("Content-Length"));
        } else if (method == "GET") {
          EXPECT_EQ(r.body, full.body);
        } else {
          EXPECT_EQ(r.Header("Content-Length"), std::to_string(full.body.size()));
        }
      }
    }
    // A list split over two header lines is one list.
    EXPECT_EQ(Request("GET", page, {{"If-None-Match", "\"other\""}, {"If-None-Match", tag}}).status,
              304);
  }
}

TEST_F(Pages, TheEntityTagFollowsTheBytesNotTheRender) {
  Seed();
  ASSERT_NO_FATAL_FAILURE(Start({}));
  const std::string before = Request("GET", "/").Header("ETag");
  // Past the reuse of a render: the page is rendered again, to the same bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Request("GET", "/").Header("ETag"), before);

  e2e::InsertArticle(*db_, {.url = "second", .title = "Вторая"});
  e2e::FlushThroughAdmin(port_, "flush");
  HttpReply after = Request("GET", "/", {{"If-None-Match", before}});
  EXPECT_EQ(after.status, 200);
  EXPECT_TRUE(Contains(after.body, "Вторая"));
  EXPECT_NE(after.Header("ETag"), before);
}

TEST_F(Pages, ErrorPagesAndAdminPagesAreNeverNotModified) {
  Seed();
  ASSERT_NO_FATAL_FAILURE(Start({}));
  HttpReply missing = Request("GET", "/article/missing", {{"If-None-Match", "*"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.Has("ETag"));
  EXPECT_EQ(missing.Header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(Request("POST", "/", {{"If-None-Match", "*"}}).status, 405);

  Headers admin = e2e::kAdminAuth;
  admin.emplace_back("If-None-Match", "*");
  for (const auto& [target, headers, status] : std::vector<std::tuple<std::string, Headers, int>>{
           {"/admin", admin, 200},
           {"/admin/tag", admin, 200},
           {"/admin/tag/add", admin, 200},
           {"/admin/nothing", admin, 404},
           {"/admin", {}, 401},
       }) {
    SCOPED_TRACE(target);
    HttpReply r = Request("GET", target, headers);
    EXPECT_EQ(r.status, status);
    EXPECT_FALSE(r.Has("ETag"));
    EXPECT_EQ(r.Header("Cache-Control"), "no-store");
    EXPECT_EQ(r.Header("Content-Security-Policy"), "frame-ancestors 'none'");
    EXPECT_EQ(r.Header("X-Frame-Options"), "DENY");
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
  }
}

TEST_F(Pages, EveryResponseSaysNosniff) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/robots.txt"}, {"OPTIONS", "/"}, {"PROPFIND", "/"}, {"GET", "/%00"}}) {
    HttpReply r = Request(method, target);
    EXPECT_NE(r.status, 0) << method << " " << target;
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff") << method << " " << target;
  }
}

class CompressedPages : public Pages {
 protected:
  void SetUp() override {
    Pages::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Seed();
    ASSERT_NO_FATAL_FAILURE(Start({"COMPRESSION=br,gzip"}));
  }
};

TEST_F(CompressedPages, TheCodingFollowsAcceptEncodingAndDecodesToThePage) {
  struct Case {
    std::string acceptEncoding;  // "(none)": no such header
    std::string encoding;
  };
  const std::vector<Case> cases = {
      {"(none)", "identity"},
      {"", "identity"},
      {"br, gzip", "br"},
      {"gzip, deflate, br, zstd", "br"},
      {"gzip", "gzip"},
      {"x-gzip", "gzip"},
      {"GZIP", "gzip"},
      {"deflate", "identity"},
      {"br;q=0, gzip", "gzip"},
      {"gzip;q=0.5, br;q=0.8", "br"},
      {"gzip;q=1, br;q=0.9", "gzip"},
      {"br; q=0.5 , gzip;Q=0.4", "br"},
      {"*", "br"},
      {"br;q=0, *", "gzip"},
      {"*;q=0", "identity"},
      {"identity;q=0", "identity"},
      {"identity;q=0, gzip", "gzip"},
      {"identity, gzip;q=0.5", "identity"},
      {"br;q=0.5, identity;q=0.5", "br"},
      {"gzip;q=0, gzip", "identity"},
      {"br;q=abc, gzip", "gzip"},
      {"br;q=1.5", "identity"},
      {"br;q=0.0001", "identity"},
      {";;;,,, ;q=1, br;", "identity"},
      {"\"br\"", "identity"},
  };
  for (const std::string& page : kPages) {
    SCOPED_TRACE(page);
    const HttpReply plain = Request("GET", page);
    ASSERT_EQ(plain.status, 200);
    EXPECT_EQ(plain.All("Vary"), std::vector<std::string>{"Origin, Accept-Encoding"});
    std::set<std::string> tags;
    for (const Case& c : cases) {
      SCOPED_TRACE("Accept-Encoding: " + c.acceptEncoding);
      Headers headers;
      if (c.acceptEncoding != "(none)") headers.emplace_back("Accept-Encoding", c.acceptEncoding);
      HttpReply r = Request("GET", page, headers);
      ASSERT_EQ(r.status, 200);
      EXPECT_EQ(r.Has("Content-Encoding") ? r.Header("Content-Encoding") : "identity", c.encoding);
      EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
      EXPECT_EQ(r.All("Vary"), std::vector<std::string>{"Origin, Accept-Encoding"});
      ExpectPageHeaders(r);
      EXPECT_EQ(e2e::DecodedBody(r), plain.body);
      if (c.encoding != "identity") {
        EXPECT_LT(r.body.size(), plain.body.size() / 2);
      }
      tags.insert(r.Header("ETag"));

      HttpReply head = Request("HEAD", page, headers);
      EXPECT_EQ(head.status, 200);
      for (const char* name :
           {"Content-Encoding", "Content-Length", "ETag", "Vary", "Content-Type"}) {
        EXPECT_EQ(head.All(name), r.All(name)) << name;
      }
    }
    EXPECT_EQ(tags.size(), 3u) << "one entity tag for each coding";
    EXPECT_EQ(CurlCompressed(page), plain.body);
  }
}

TEST_F(CompressedPages, IfNoneMatchNamesTheFormItWasSentIn) {
  const std::string br = Request("GET", "/", {{"Accept-Encoding", "br"}}).Header("ETag");
  HttpReply same = Request("GET", "/", {{"Accept-Encoding", "br"}, {"If-None-Match", br}});
  EXPECT_EQ(same.status, 304);
  EXPECT_EQ(same.Header("ETag"), br);
  EXPECT_EQ(same.All("Vary"), std::vector<std::string>{"Origin, Accept-Encoding"});
  EXPECT_FALSE(same.Has("Content-Encoding"));

  HttpReply other = Request("GET", "/", {{"Accept-Encoding", "gzip"}, {"If-None-Match", br}});
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.Header("Content-Encoding"), "gzip");
  EXPECT_NE(other.Header("ETag"), br);
}

TEST_F(CompressedPages, PagesMadeForOneRequestAreCompressedToo) {
  Headers br = e2e::kAdminAuth;
  br.emplace_back("Accept-Encoding", "br");
  for (const auto& [target, status] :
       std::vector<std::pair<std::string, int>>{{"/admin", 200}, {"/article/missing", 404}}) {
    SCOPED_TRACE(target);
    HttpReply plain = Request("GET", target, e2e::kAdminAuth);
    HttpReply r = Request("GET", target, br);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.Header("Content-Encoding"), "br");
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_TRUE(Contains(r.Header("Vary"), "Accept-Encoding")) << r.Header("Vary");
    EXPECT_FALSE(r.Has("ETag"));
    EXPECT_EQ(e2e::DecodedBody(r), plain.body);
    HttpReply head = Request("HEAD", target, br);
    EXPECT_EQ(head.Header("Content-Length"), r.Header("Content-Length"));
  }
  // Below a kilobyte nothing is compressed, and nothing varies.
  HttpReply small = Request("GET", "/admin", {{"Accept-Encoding", "br"}});
  EXPECT_EQ(small.status, 401);
  EXPECT_FALSE(small.Has("Content-Encoding"));
  EXPECT_FALSE(Contains(small.Header("Vary"), "Accept-Encoding"));
}

}  // namespace
