#include "internal/platform/http/content_coding.hpp"

#include <gtest/gtest.h>

#include "internal/platform/http/layers.hpp"
#include "internal/platform/http/representation.hpp"
#include "tests/platform/http/serve.hpp"

namespace platform::http {
namespace {

using compress::Encoding;
using testing::Serve;

TEST(ContentCoding, TextTypesAreCompressible) {
  for (std::string_view type :
       {"text/html; charset=utf-8", "TEXT/CSS", "text/javascript", "application/json",
        "application/javascript", "application/xml", "image/svg+xml", "application/rss+xml",
        "application/atom+xml; charset=utf-8", "application/ld+json", "text/plain"}) {
    EXPECT_TRUE(IsCompressibleType(type)) << type;
  }
  for (std::string_view type : {"image/png", "font/woff2", "application/gzip", "", "texty/html",
                                "application/octet-stream", "image/svg"}) {
    EXPECT_FALSE(IsCompressibleType(type)) << type;
  }
}

TEST(ContentCoding, VaryKeepsWhatItNamedAndNamesAcceptEncodingOnce) {
  struct Case {
    std::vector<std::string> before;
    std::string after;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "Accept-Encoding"},
           {{"Origin"}, "Origin, Accept-Encoding"},
           {{"Origin", "Cookie"}, "Origin, Cookie, Accept-Encoding"},
           {{"accept-encoding, Origin"}, "accept-encoding, Origin"},
           {{"*"}, "*"},
       }) {
    Response res;
    for (const std::string& v : c.before) res.AddHeader("Vary", v);
    VaryOnAcceptEncoding(res);
    VaryOnAcceptEncoding(res);
    EXPECT_EQ(res.Header("Vary"), c.after);
    EXPECT_EQ(res.HeaderList().Fields().size(), 1u);
  }
}

const std::string kLongText(2000, 't');

// An application that offers br and gzip, with endpoints that build responses of each kind.
App CompressingApp() {
  Headers common;
  common.Add("X-Content-Type-Options", "nosniff");
  common.Add("X-Frame-Options", "SAMEORIGIN");
  App app(Config{.views = nullptr,
                 .errorHandler = {},
                 .responseHeaders = common,
                 .compression = {Encoding::kBrotli, Encoding::kGzip}});
  auto body = [](std::string type, std::string text, std::function<void(Response&)> more = {}) {
    return [=](Context& c) -> Error {
      c.Res().SetHeader("Content-Type", type);
      c.Res().SetBody(text);
      if (more) more(c.Res());
      return {};
    };
  };
  app.Endpoint(kAllMethods, "/text", body("text/html", kLongText));
  app.Endpoint(kAllMethods, "/small", body("text/html", std::string(1023, 's')));
  app.Endpoint(kAllMethods, "/png", body("image/png", kLongText));
  app.Endpoint(kAllMethods, "/tagged",
               body("text/html", kLongText, [](Response& r) { r.SetHeader("ETag", "\"t\""); }));
  app.Endpoint(kAllMethods, "/encoded", body("text/html", kLongText, [](Response& r) {
                 r.SetHeader("Content-Encoding", "gzip");
               }));
  app.Endpoint(kAllMethods, "/nothing",
               body("text/html", kLongText, [](Response& r) { r.SetStatus(204); }));
  app.Endpoint(kAllMethods, "/framed",
               body("text/html", "x", [](Response& r) { r.SetHeader("X-Frame-Options", "DENY"); }));
  app.Endpoint(kGetHead, "/kept",
               [rep = Representation::Of(kLongText, "text/css", compress::Effort::kFast)](
                   Context& c) -> Error {
                 SendRepresentation(c, *rep, "public");
                 return {};
               });
  return app;
}

TEST(ContentCoding, OnlyTextBodiesMadeForTheRequestAreCompressedAsTheyAreSent) {
  App app = CompressingApp();
  const testing::HeaderList br = {{"Accept-Encoding", "br"}};
  for (const auto& [target, encoded] :
       std::vector<std::pair<std::string, bool>>{{"/text", true},
                                                 {"/small", false},
                                                 {"/png", false},
                                                 {"/tagged", false},
                                                 {"/encoded", false},
                                                 {"/nothing", false}}) {
    Response res = Serve(app, "GET", target, br);
    EXPECT_EQ(res.Header("Content-Encoding") == "br", encoded) << target;
    EXPECT_EQ(res.Header("Vary") == "Accept-Encoding", encoded) << target;
    EXPECT_EQ(res.Header("X-Content-Type-Options"), "nosniff") << target;
  }
  EXPECT_EQ(Serve(app, "GET", "/text", {{"Accept-Encoding", "gzip"}}).Header("Content-Encoding"),
            "gzip");
  Response plain = Serve(app, "GET", "/text");
  EXPECT_EQ(plain.Body(), kLongText);
  EXPECT_EQ(plain.Header("Vary"), "Accept-Encoding");
  EXPECT_EQ(Serve(app, "GET", "/framed").Header("X-Frame-Options"), "DENY")
      << "a field the response set itself stays";
  EXPECT_EQ(Serve(app, "GET", "/missing").Header("X-Content-Type-Options"), "nosniff");
}

TEST(ContentCoding, AKeptRepresentationCompressesOnceAndIsNotCompressedAgain) {
  App app = CompressingApp();
  Response first = Serve(app, "GET", "/kept", {{"Accept-Encoding", "gzip"}});
  Response again = Serve(app, "HEAD", "/kept", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(first.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(first.Header("Cache-Control"), "public");
  EXPECT_EQ(first.Header("Content-Type"), "text/css");
  EXPECT_EQ(again.Body(), first.Body());
  EXPECT_EQ(again.Header("ETag"), first.Header("ETag"));
  EXPECT_TRUE(first.Header("ETag").ends_with("-gzip\"")) << first.Header("ETag");

  Response notModified =
      Serve(app, "GET", "/kept",
            {{"Accept-Encoding", "gzip"}, {"If-None-Match", std::string(first.Header("ETag"))}});
  EXPECT_EQ(notModified.Status(), 304);
  EXPECT_EQ(notModified.Body(), "");
  EXPECT_FALSE(notModified.HeaderList().Has("Content-Type"));
  EXPECT_EQ(notModified.Header("Vary"), "Accept-Encoding");
}

TEST(ContentCoding, EveryAnswerFromARepresentationSharesItsBytes) {
  std::vector<Response> answers;
  std::string gzipped;
  {
    auto rep = Representation::Of(kLongText, "text/html", compress::Effort::kFast);
    App app(Config{
        .views = nullptr, .errorHandler = {}, .compression = {Encoding::kBrotli, Encoding::kGzip}});
    app.Endpoint(kGetHead, "/", [rep](Context& c) -> Error {
      SendRepresentation(c, *rep, "");
      return {};
    });
    for (std::string_view accepts : {"", "", "gzip", "gzip", "br"}) {
      answers.push_back(Serve(app, "GET", "/", {{"Accept-Encoding", std::string(accepts)}}));
    }
    EXPECT_EQ(answers[0].Body().data(), rep->Bytes().data());
    EXPECT_EQ(answers[1].Body().data(), rep->Bytes().data());
    EXPECT_EQ(answers[2].Body().data(), rep->Encoded(Encoding::kGzip)->data());
    EXPECT_EQ(answers[3].Body().data(), rep->Encoded(Encoding::kGzip)->data());
    EXPECT_EQ(answers[4].Body().data(), rep->Encoded(Encoding::kBrotli)->data());
    gzipped = *rep->Encoded(Encoding::kGzip);
  }
  // An answer still on its way keeps the bytes it sends after the representation is gone.
  EXPECT_EQ(answers[0].Body(), kLongText);
  EXPECT_EQ(answers[2].Body(), gzipped);
}

}  // namespace
}  // namespace platform::http
