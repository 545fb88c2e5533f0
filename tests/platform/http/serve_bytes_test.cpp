/*
 * Feeds whole byte strings to ServeBytes and checks the bytes it returns, with no socket involved;
 * the end of the string stands for the end of the client's input. Each test builds a fresh app
 * whose POST /echo returns the body and whose error handler writes the error's status as text. The
 * last test puts a login layer in front and sends no body, to see which answers need only the
 * head.
 */
#include "internal/platform/http/serve_bytes.hpp"

#include <gtest/gtest.h>

#include "internal/platform/http/layers.hpp"
#include "internal/platform/password/credentials.hpp"

namespace platform::http {
namespace {

std::unique_ptr<App> EchoApp() {
  auto app = std::make_unique<App>(
      Config{nullptr, [](Context& c, const Error& e) {
               c.Res().SetBody("error " + std::to_string(e.StatusCode().value_or(500)));
               return Error();
             }});
  app->Endpoint(kPost, "/echo", [](Context& c) {
    c.Res().SetBody(std::string(c.Body()));
    return Error();
  });
  return app;
}

// The search resumes one byte after each hit, so overlapping hits count too: "aa" occurs twice in
// "aaa".
int Count(std::string_view text, std::string_view what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != text.npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ServeBytes, AnswersPipelinedRequestsInOrderAndStopsAtTheFirstUnreadableOne) {
  auto app = EchoApp();
  std::string out =
      ServeBytes(*app,
                 "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\none"
                 "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "3\r\ntwo\r\n0\r\n\r\n"
                 "GARBAGE\r\n\r\n"
                 "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nthree");
  // Two echoes and one refusal; the well-formed request after the garbage gets nothing.
  EXPECT_EQ(Count(out, "HTTP/1.1 "), 3) << out;
  EXPECT_LT(out.find("\r\n\r\none"), out.find("\r\n\r\ntwo"));
  EXPECT_TRUE(out.ends_with("Connection: close\r\n\r\nerror 400")) << out;
}

TEST(ServeBytes, InputThatEndsBetweenRequestsGetsNoAnswerAndCutShortGets400) {
  auto app = EchoApp();
  EXPECT_EQ(ServeBytes(*app, ""), "");
  std::string cut =
      ServeBytes(*app, "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\nab");
  // The error handler sets only the body, so the status line still says 200.
  EXPECT_TRUE(cut.starts_with("HTTP/1.1 200 OK\r\n")) << cut;
  EXPECT_TRUE(cut.ends_with("error 400")) << cut;
}

// Only the head of a post is sent: a refusal from the head alone answers it; otherwise the
// body is awaited and the cut input is a 400.
TEST(ServeBytes, ALayerThatRefusesFromTheHeadAnswersWithoutTheBody) {
  const std::string head = "POST /admin/x HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n";
  const std::string login = "Authorization: Basic dTpw\r\n";  // u:p
  struct Case {
    std::string name;
    bool checkBefore;  // the layer in front of the login states that it passes
    std::string fields;
    std::string want;
  } cases[] = {
      {"no login", true, "", "Unauthorized"},
      {"wrong login", true, "Authorization: Basic eDp5\r\n", "Unauthorized"},
      {"valid login: the body is awaited", true, login, "error 400"},
      {"a layer in front that may answer", false, "", "error 400"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto app = EchoApp();
    // The handler passes on in every row, but the app is told so only when PassesOn() is given;
    // without it the body is awaited before the login can refuse.
    Handler mark = [](Context& c) { return c.Next(); };
    if (k.checkBefore) {
      app->Layer(kAllMethods, "/", mark, PassesOn());
    } else {
      app->Layer(kAllMethods, "/", mark);
    }
    app->Layer(
        kAllMethods, "/admin",
        BasicAuth(platform::password::PlainCredentials("u", "p"), std::make_shared<LoginGuard>()),
        BasicAuthHeadCheck(platform::password::PlainCredentials("u", "p"),
                           std::make_shared<LoginGuard>()));
    // The added CRLF ends the head. The 100 announced bytes never come, so a wait for them ends in
    // a 400.
    std::string out = ServeBytes(*app, head + k.fields + "\r\n");
    EXPECT_TRUE(out.ends_with(k.want)) << out;
    EXPECT_NE(out.find("Connection: close"), out.npos) << out;
  }
}

}  // namespace
}  // namespace platform::http
