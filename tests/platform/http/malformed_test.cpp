/*
 * Sends raw bytes over real loopback connections and checks what comes back: the body, whether the
 * connection closes, and that the server still answers a new client afterwards. The fixture writes
 * a small directory tree and starts a new server for each test, and its error handler puts the
 * error's status into the body, so the tables tell refusals apart by text alone. Two tests walk
 * such tables with one connection per row; the third only opens connections and drops them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/platform/http/layers.hpp"
#include "tests/platform/http/server_fixture.hpp"

namespace platform::http {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A hostile client's requests, each on a connection of its own; afterwards the server must
// still answer. `want` is what the answer's body must start with ("" when any answer, or
// none, will do) and whether the server must close the connection after it.
struct Hostile {
  std::string name;
  std::string bytes;
  std::string want;
  bool closes;
  bool endInput = false;  // the client stops sending after these bytes
};

// secret.txt lies beside web and not in it, so its content can appear in an answer only if a path
// climbs out of the served directory.
class MalformedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array and not a string
    // literal.
    char tmpl[] = "/tmp/http-malformed-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ / "web");
    std::ofstream(root_ / "secret.txt") << "SECRET-CONTENT";
    std::ofstream(root_ / "web" / "ok.txt") << "fine";
    // The handler sets no status, so an error still goes out as 200 and its number is found in the
    // body: an oversized head gives "error 431", an error without a status of its own "error 500".
    auto app = std::make_unique<App>(
        Config{nullptr, [](Context& c, const Error& e) {
                 c.Res().SetBody("error " + std::to_string(e.StatusCode().value_or(500)));
                 return Error();
               }});
    // A GET of / gets past this layer to the endpoint below, which the "home" checks depend on.
    app->Layer(kGetHead, "/", StaticFiles((root_ / "web").string()));
    app->Endpoint(kGetHead, "/", [](Context& c) {
      c.Res().SetBody("home");
      return Error();
    });
    app->Endpoint(kPost, "/size", [](Context& c) {
      c.Res().SetBody(std::to_string(c.Body().size()));
      return Error();
    });
    served_.emplace(std::move(app));
  }
  void TearDown() override {
    // The server stops first, since its file layer reads from the directory removed next.
    served_.reset();
    fs::remove_all(root_);
  }

  fs::path root_;
  std::optional<testing::Served> served_;
};

TEST_F(MalformedTest, HostileRequestsAreAnsweredOrDroppedAndTheServerLivesOn) {
  const std::string host = "Host: x\r\n";
  // Host is included where its absence would itself be answered with 400 and hide the fault the
  // row is about. A string holding a NUL needs the s suffix, or it would end at that byte. A row
  // expects a close when the head or the framing is refused or the input ends; a bad path in a
  // well-framed request leaves the connection open.
  std::vector<Hostile> cases = {
      {"garbage line", "GARBAGE\r\n\r\n", "error 400", true},
      {"method only", "GET\r\n\r\n", "error 400", true},
      {"unknown version", "GET / HTTP/9.9\r\n\r\n", "error 400", true},
      {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", "error 400", true},
      {"blank lines only", "\r\n\r\n\r\n", "", true, true},
      {"binary junk", "\x01\x02\x03\xff\xfe\r\n\r\n"s, "error 400", true},
      {"NUL in request line", "GET /\0 HTTP/1.1\r\n\r\n"s, "error 400", true},
      {"huge request line", "GET /" + std::string(10000, 'a') + " HTTP/1.1\r\n\r\n", "error 431",
       true},
      {"huge header", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'h') + "\r\n\r\n", "error 431",
       true},
      {"many headers",
       "GET / HTTP/1.1\r\n" +
           [] {
             // The lines are short but add up to 10 * 7 + 90 * 8 + 500 * 9 = 5290 bytes, more than
             // the 4096 a request head may have.
             std::string h;
             for (int i = 0; i < 600; ++i) h += "X" + std::to_string(i) + ": y\r\n";
             return h;
           }() +
           "\r\n",
       "error 431", true},
      {"truncated body", "POST /size HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\nabc",
       "error 400", true, true},
      {"truncated head", "POST /size HTTP/1.1\r\nHost: ", "error 400", true, true},
      {"truncated request line", "GET /ind", "error 400", true, true},
      {"negative length", "POST /size HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n",
       "error 400", true},
      {"two lengths",
       "POST /size HTTP/1.1\r\n" + host + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
       "error 400", true},
      {"bad chunk size",
       "POST /size HTTP/1.1\r\n" + host +
           "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
       "error 400", true},
      {"chunk longer than said",
       "POST /size HTTP/1.1\r\n" + host +
           "Transfer-Encoding: chunked\r\n\r\n2\r\nabcdef\r\n0\r\n\r\n",
       "error 400", true},
      {"chunked cut short",
       "POST /size HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nab", "error 400",
       true, true},
      {"NUL escape", "GET /%00 HTTP/1.1\r\n" + host + "\r\n", "Are you a hacker?", false},
      {"NUL escape deeper", "GET /a/%00/b HTTP/1.1\r\n" + host + "\r\n", "Are you a hacker?",
       false},
      {"bad escape", "GET /%zz HTTP/1.1\r\n" + host + "\r\n", "error 404", false},
      {"cut escape", "GET /ok.txt% HTTP/1.1\r\n" + host + "\r\n", "error 404", false},
      {"dot dot", "GET /../secret.txt HTTP/1.1\r\n" + host + "\r\n", "error 404", false},
      {"encoded dot dot", "GET /%2e%2e/secret.txt HTTP/1.1\r\n" + host + "\r\n", "error 404",
       false},
      {"encoded slash", "GET /..%2fsecret.txt HTTP/1.1\r\n" + host + "\r\n", "error 404", false},
      {"upper escapes", "GET /%2E%2E%2Fsecret.txt HTTP/1.1\r\n" + host + "\r\n", "error 404",
       false},
      {"double encoded", "GET /%252e%252e/secret.txt HTTP/1.1\r\n" + host + "\r\n", "error 404",
       false},
      {"backslashes", "GET /..\\secret.txt HTTP/1.1\r\n" + host + "\r\n", "", false},
      {"deep climb", "GET /a/b/../../../../secret.txt HTTP/1.1\r\n" + host + "\r\n", "error 404",
       false},
      {"absolute form", "GET http://x/../secret.txt HTTP/1.1\r\n" + host + "\r\n", "", false},
      {"overlong utf-8 dot", "GET /%c0%ae%c0%ae/secret.txt HTTP/1.1\r\n" + host + "\r\n",
       "error 404", false},
      {"closed at once", "", "", true, true},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.name);
    auto c = served_->Connect();
    ASSERT_TRUE(c);
    // The result is ignored: the server may refuse and close before it has taken all the bytes.
    c->SendRaw(h.bytes);
    // Closing only the sending side tells the server that no more will come while the answer can
    // still be read; without it a truncated request would just be waited for.
    if (h.endInput) c->ShutdownSend();
    auto reply = c->Read();
    if (reply) {
      EXPECT_EQ(reply->body.find("SECRET"), std::string::npos);
      EXPECT_TRUE(reply->body.starts_with(h.want)) << reply->body;
      // Checked both ways: a row that should stay open fails if the answer announces a close.
      EXPECT_EQ(reply->Header("Connection") == "close", h.closes);
    } else {
      // No answer at all is accepted only for rows that want nothing in particular.
      EXPECT_EQ(h.want, "") << c->LastError();
    }
    if (h.closes) {
      EXPECT_TRUE(c->PeerClosed());
    }
  }
  auto c = served_->Connect();
  auto home = c->Request("GET", "/");
  ASSERT_TRUE(home) << c->LastError();
  EXPECT_EQ(home->body, "home");
  auto file = c->Request("GET", "/ok.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, "fine");
}

// Framing that a proxy could read otherwise than the server: each is refused with 400
// through the error handler and the connection closes, so no byte of it is read as another
// request. Sound framing is served as before.
TEST_F(MalformedTest, FramingIsReadAsRfc9112Says) {
  // A complete request that follows the refused head. If the server skipped the bad framing and
  // read on, this would be answered with "fine" as a second reply.
  const std::string smuggled = "GET /ok.txt HTTP/1.1\r\nHost: x\r\n\r\n";
  // Each field line brings its own CRLF; the one added here is the blank line that ends the head.
  auto post = [&](std::string fields) {
    return "POST /size HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n" + smuggled;
  };
  // Rows that are served ask for a close themselves or use HTTP/1.0, so every row ends with a
  // closed connection and the read to the close below returns. In "chunked last" the coding name
  // is matched without regard to case and the three bytes are counted as they came, not unpacked,
  // hence "3".
  struct Case {
    std::string name;
    std::string bytes;
    std::string want;  // the one answer's body
    bool closes;
  } cases[] = {
      {"gzip only", post("Transfer-Encoding: gzip\r\n"), "error 400", true},
      {"xchunked", post("Transfer-Encoding: xchunked\r\n"), "error 400", true},
      {"identity", post("Transfer-Encoding: identity\r\n"), "error 400", true},
      {"chunked then gzip", post("Transfer-Encoding: chunked, gzip\r\n"), "error 400", true},
      {"gzip on a second line", post("Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n"),
       "error 400", true},
      {"empty coding", post("Transfer-Encoding: \r\n"), "error 400", true},
      {"coding and length", post("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"),
       "error 400", true},
      {"no host", "GET / HTTP/1.1\r\n\r\n", "error 400", true},
      {"two hosts", "GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", "error 400", true},
      {"two hosts in 1.0", "GET / HTTP/1.0\r\nHost: x\r\nHost: y\r\n\r\n", "error 400", true},
      {"1.0 without host", "GET / HTTP/1.0\r\n\r\n", "home", true},
      {"host with a blank", "GET / HTTP/1.1\r\nHost: a b\r\n\r\n", "error 400", true},
      {"host with a slash in 1.0", "GET / HTTP/1.0\r\nHost: a/b\r\n\r\n", "error 400", true},
      {"IPv6 host and port", "GET / HTTP/1.1\r\nHost: [::1]:8080\r\nConnection: close\r\n\r\n",
       "home", true},
      {"chunked last",
       "POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, CHUNKED\r\n"
       "Connection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
       "3", true},
      {"absolute form", "GET http://x/ok.txt?a=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "fine", true},
      {"absolute form, no path", "GET HTTP://x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "home", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = served_->Connect();
    ASSERT_TRUE(c);
    c->SendRaw(k.bytes);
    auto reply = c->Read();
    ASSERT_TRUE(reply) << c->LastError();
    EXPECT_EQ(reply->body, k.want);
    EXPECT_EQ(reply->Header("Connection") == "close", k.closes);
    auto rest = c->ReadToClose();
    ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, "");  // no second answer
  }
}

TEST_F(MalformedTest, ClientsThatVanishMidRequestLeaveNoTrace) {
  for (int i = 0; i < 50; ++i) {
    auto c = served_->Connect();
    ASSERT_TRUE(c);
    // Even turns stop inside a header name, odd ones two bytes into a body announced as 100000, so
    // the client is lost both while the head and while the body is read.
    c->SendRaw(i % 2 ? "POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\nab"
                     : "GET / HTTP/1.1\r\nHo");
  }  // each closes without reading
  auto c = served_->Connect();
  auto home = c->Request("GET", "/");
  ASSERT_TRUE(home) << c->LastError();
  EXPECT_EQ(home->body, "home");
}

}  // namespace
}  // namespace platform::http
