/*
 * Runs applications behind a real loopback server and checks the HTTP exchange from the client's
 * side: headers, order of answers, size limits, keep-alive and closing, then how handlers share
 * loops and threads. Many tests start from TestApp, whose error handler notes each error in a
 * Recorded that the test reads after the answer has arrived; since that handler leaves the status
 * at 200, the recorded text is where the error's own status shows. Recorded, latches and other
 * captured state are declared before the server, so they outlive the handlers that use them.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <thread>

#include "internal/platform/fiber/fiber.hpp"
#include "internal/platform/http/http_date.hpp"
#include "tests/platform/http/server_fixture.hpp"

namespace platform::http {
namespace {

using testing::Served;
using namespace std::chrono_literals;

// An error handler the way the blog's works: it renders a page and keeps the status at 200
// unless told otherwise; it records what it was called with.
struct Recorded {
  // Handlers run on the server's threads while the test reads, so both sides take this lock.
  std::mutex mutex;
  std::vector<std::string> errors;
  void Add(const Error& e) {
    std::lock_guard lock(mutex);
    errors.push_back(std::to_string(e.StatusCode().value_or(500)) + " " + e.Text());
  }
  std::vector<std::string> Get() {
    std::lock_guard lock(mutex);
    return errors;
  }
};

// The app keeps the bare pointer, so recorded must outlive every request it serves.
std::unique_ptr<App> TestApp(Recorded* recorded) {
  auto app = std::make_unique<App>(Config{nullptr, [recorded](Context& c, const Error& e) {
                                            recorded->Add(e);
                                            c.Res().SetHeader("Content-Type", kTextHtml);
                                            c.Res().SetBody("<p>error page</p>");
                                            return Error();
                                          }});
  app->Endpoint(kGetHead, "/", [](Context& c) {
    c.Res().SetBody("hello");
    return Error();
  });
  app->Endpoint(kGetHead, "/echo/:n", [](Context& c) {
    c.Res().SetBody(std::string(c.Param("n")));
    return Error();
  });
  app->Endpoint(kPost, "/size", [](Context& c) {
    c.Res().SetBody(std::to_string(c.Body().size()));
    return Error();
  });
  app->Endpoint(kGet, "/server-header", [](Context& c) {
    c.Res().SetHeader("Server", "leaky/1.0");
    // A line break in a value would start a header of its own; the test expects the whole field to
    // be dropped, not shortened.
    c.Res().SetHeader("X-Split", "a\r\nSet-Cookie: evil=1");
    c.Res().SetBody("x");
    return Error();
  });
  return app;
}

TEST(Server, AnswersWithDateWithoutServerAndDefaultsThePlainTextType) {
  Recorded rec;
  Served s(TestApp(&rec));
  auto c = s.Connect();
  auto r = c->Request("GET", "/");
  ASSERT_TRUE(r) << c->LastError();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hello");
  EXPECT_EQ(r->Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r->Header("Content-Length"), "5");
  EXPECT_TRUE(ParseHttpDate(r->Header("Date")).has_value()) << r->Header("Date");
  EXPECT_FALSE(r->Has("Server"));

  auto leaky = c->Request("GET", "/server-header");
  ASSERT_TRUE(leaky);
  EXPECT_FALSE(leaky->Has("Server"));
  EXPECT_FALSE(leaky->Has("Set-Cookie"));
  EXPECT_FALSE(leaky->Has("X-Split"));
}

TEST(Server, HeadGetsTheHeadersOfGetWithoutTheBody) {
  Recorded rec;
  Served s(TestApp(&rec));
  auto c = s.Connect();
  auto head = c->Request("HEAD", "/echo/abcdef");
  ASSERT_TRUE(head) << c->LastError();
  // Counts the "abcdef" that a GET would have sent.
  EXPECT_EQ(head->Header("Content-Length"), "6");
  EXPECT_EQ(head->body, "");
  // Nothing of a body follows on the connection: the next answer comes straight after.
  auto next = c->Request("GET", "/echo/zz");
  ASSERT_TRUE(next) << c->LastError();
  EXPECT_EQ(next->body, "zz");
}

TEST(Server, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
  Recorded rec;
  Served s(TestApp(&rec));
  auto c = s.Connect();
  std::string burst;
  for (int i = 0; i < 20; ++i) {
    burst += "GET /echo/" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
  }
  burst +=
      "POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
  burst += "HEAD /echo/h HTTP/1.1\r\nHost: x\r\n\r\n";
  // All 22 requests go out before the first answer is read, so the server may find several at once
  // and must keep their order and boundaries.
  ASSERT_TRUE(c->SendRaw(burst));
  for (int i = 0; i < 20; ++i) {
    auto r = c->Read();
    ASSERT_TRUE(r) << i << ": " << c->LastError();
    EXPECT_EQ(r->body, std::to_string(i));
  }
  auto chunked = c->Read();
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->body, "3");
  // The argument marks this as the answer to a HEAD, so the client does not wait for the one byte
  // that Content-Length announces.
  auto head = c->Read(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->Header("Content-Length"), "1");
  EXPECT_TRUE(rec.Get().empty());
}

TEST(Server, RawUtf8InThePathAndInHeadersIsAccepted) {
  Recorded rec;
  Served s(TestApp(&rec));
  auto c = s.Connect();
  auto r = c->Request("GET", "/echo/Привет", {{"Referer", "http://x/статья"}});
  ASSERT_TRUE(r) << c->LastError();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "Привет");
  EXPECT_TRUE(rec.Get().empty());
}

TEST(Server, InvalidMethodIsRefusedAndTheConnectionLivesOn) {
  Recorded rec;
  Served s(TestApp(&rec));
  auto c = s.Connect();
  auto r = c->Request("PROPFIND", "/");
  ASSERT_TRUE(r) << c->LastError();
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, "Invalid http method");
  // No Connection header means that the connection stays open, which the next two requests on it
  // confirm.
  EXPECT_FALSE(r->Has("Connection"));
  // Methods are case-sensitive, so lower case is as invalid as an unknown one.
  auto lower = c->Request("get", "/");
  ASSERT_TRUE(lower) << c->LastError();
  EXPECT_EQ(lower->body, "Invalid http method");
  auto again = c->Request("GET", "/");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  // This refusal does not pass through the error handler.
  EXPECT_TRUE(rec.Get().empty());
}

// The request head counts the request line and the header lines with their line ends.
std::string HeadOfSize(std::size_t size) {
  std::string head = "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: ";
  // For 4096: the start is 32 bytes, so the pad is 4096 - 32 - 4 = 4060. size must be at least 36,
  // as the subtraction is unsigned.
  std::size_t rest = size - head.size() - 4;  // the pad's CRLF and the blank line
  return head + std::string(rest, 'a') + "\r\n\r\n";
}

TEST(Server, RequestHeadLimitIs4096Bytes) {
  Recorded rec;
  Served s(TestApp(&rec));
  {
    auto c = s.Connect();
    ASSERT_TRUE(c->SendRaw(HeadOfSize(4096)));
    auto r = c->Read();
    ASSERT_TRUE(r) << c->LastError();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
  }
  auto c = s.Connect();
  ASSERT_TRUE(c->SendRaw(HeadOfSize(4097)));
  auto r = c->Read();
  ASSERT_TRUE(r) << c->LastError();
  EXPECT_EQ(r->status, 200);  // the error handler decides the status
  EXPECT_EQ(r->body, "<p>error page</p>");
  EXPECT_EQ(r->Header("Connection"), "close");
  EXPECT_TRUE(c->PeerClosed());
  EXPECT_EQ(rec.Get(), std::vector<std::string>{"431 Request Header Fields Too Large"});
}

TEST(Server, HeaderLinesOf5000BytesAreAnsweredThenTheConnectionIsClosed) {
  Recorded rec;
  Served s(TestApp(&rec));
  auto c = s.Connect();
  std::string req = "GET / HTTP/1.1\r\nHost: x\r\n";
  // Ten lines of 98 bytes and forty of 99 make 4940, with the rest of the head 4967: over 4096
  // although each line is short.
  for (int i = 0; i < 50; ++i)
    req += "X-H" + std::to_string(i) + ": " + std::string(90, 'v') + "\r\n";
  req += "\r\n";
  ASSERT_TRUE(c->SendRaw(req));
  auto r = c->Read();
  ASSERT_TRUE(r) << c->LastError();
  EXPECT_EQ(r->Header("Connection"), "close");
  EXPECT_TRUE(c->PeerClosed());
  EXPECT_EQ(rec.Get(), std::vector<std::string>{"431 Request Header Fields Too Large"});
}

TEST(Server, AnOversizedHeadRequestIsAnsweredWithoutABody) {
  Recorded rec;
  Served s(TestApp(&rec));
  const std::string pad5000(5000, 'a'), pad9000(9000, 'a');
  // The pad sits in a header twice and in the request line once. Each time the server must still
  // know that the method was HEAD, or the error page would follow the head.
  for (const std::string& req : {"HEAD / HTTP/1.1\r\nHost: x\r\nX-Pad: " + pad5000 + "\r\n\r\n",
                                 "HEAD / HTTP/1.1\r\nHost: x\r\nX-Pad: " + pad9000 + "\r\n\r\n",
                                 "HEAD /" + pad9000 + " HTTP/1.1\r\nHost: x\r\n\r\n"}) {
    SCOPED_TRACE(req.substr(0, 40));
    auto c = s.Connect();
    ASSERT_TRUE(c->SendRaw(req));
    auto r = c->Read(true);
    ASSERT_TRUE(r) << c->LastError();
    // The length of "<p>error page</p>", which is announced but not sent.
    EXPECT_EQ(r->Header("Content-Length"), "17");
    EXPECT_EQ(r->Header("Connection"), "close");
    EXPECT_EQ(c->ReadToClose(), "");
  }
  EXPECT_EQ(rec.Get().size(), 3u);
}

TEST(Server, BodyLimitIs4MiB) {
  Recorded rec;
  Served s(TestApp(&rec));
  {
    auto c = s.Connect();
    auto r = c->Request("POST", "/size", {}, std::string(4'194'304, 'b'));
    ASSERT_TRUE(r) << c->LastError();
    EXPECT_EQ(r->body, "4194304");
  }
  {  // announced too long: refused before the body is read
    auto c = s.Connect();
    ASSERT_TRUE(c->SendRaw("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 4194305\r\n\r\n"));
    auto r = c->Read();
    ASSERT_TRUE(r) << c->LastError();
    EXPECT_EQ(r->Header("Connection"), "close");
    EXPECT_TRUE(c->PeerClosed());
  }
  {  // chunks that add up to too much
    auto c = s.Connect();
    std::string req = "POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::string chunk(1 << 20, 'c');
    // Chunk sizes are hexadecimal: 100000 is 1048576, the length of chunk, so five of them hold 5
    // MiB. The limit has to be applied to the running total, since no length is announced.
    for (int i = 0; i < 5; ++i) req += "100000\r\n" + chunk + "\r\n";
    req += "0\r\n\r\n";
    c->SendRaw(req);
    auto r = c->Read();
    ASSERT_TRUE(r) << c->LastError();
    EXPECT_EQ(r->Header("Connection"), "close");
  }
  EXPECT_EQ(rec.Get(), (std::vector<std::string>{"413 Request Entity Too Large",
                                                 "413 Request Entity Too Large"}));
}

TEST(Server, ALargeBodyRouteStreamsItsBodyIntoAFileAndEveryOtherKeepsTheLimit) {
  Recorded rec;
  auto app = TestApp(&rec);
  constexpr std::uint64_t kLarge = 16u << 20;
  app->LargeBody("/upload", kLarge);
  app->Endpoint(kPost, "/upload", [](Context& c) {
    const std::string path(c.BodyFile());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Comparing with a run of 'u' of the same length shows changed bytes; lost or extra ones show
    // in the size.
    const bool same = bytes == std::string(bytes.size(), 'u');
    c.Res().SetBody(std::to_string(bytes.size()) + " " + std::to_string(c.Body().size()) + " " +
                    (same ? "same " : "changed ") + path);
    return Error();
  });
  Served s(std::move(app));
  auto c = s.Connect();
  auto r = c->Request("POST", "/upload", {}, std::string(10u << 20, 'u'));
  ASSERT_TRUE(r) << c->LastError();
  // 10485760 is 10 MiB. The 0 is the size of c.Body(), which stays empty when the body is in a
  // file.
  EXPECT_TRUE(r->body.starts_with("10485760 0 same /")) << r->body;
  const std::string path = r->body.substr(r->body.rfind(' ') + 1);
  // The file may outlive the answer for a moment, so its removal is awaited for up to 200 * 10 ms,
  // two seconds.
  for (int i = 0; i < 200 && std::filesystem::exists(path); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(std::filesystem::exists(path));

  std::string chunked =
      "POST /upload?x=1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Six chunks of 1 MiB exceed the general 4 MiB but not the route's 16 MiB, and the query in the
  // target must not keep the route from being recognised.
  for (int i = 0; i < 6; ++i) chunked += "100000\r\n" + std::string(1 << 20, 'u') + "\r\n";
  ASSERT_TRUE(c->SendRaw(chunked + "0\r\n\r\n"));
  r = c->Read();
  ASSERT_TRUE(r) << c->LastError();
  EXPECT_TRUE(r->body.starts_with("6291456 0 same ")) << r->body;

  {  // past the route's own limit, announced or in chunks
    auto big = s.Connect();
    ASSERT_TRUE(big->SendRaw("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                             std::to_string(kLarge + 1) + "\r\n\r\n"));
    ASSERT_TRUE(big->Read());
    auto chunks = s.Connect();
    std::string req = "POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 17; ++i) req += "100000\r\n" + std::string(1 << 20, 'u') + "\r\n";
    chunks->SendRaw(req + "0\r\n\r\n");
    ASSERT_TRUE(chunks->Read());
  }
  {  // every other route keeps 4 MiB
    auto other = s.Connect();
    ASSERT_TRUE(
        other->SendRaw("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 4194305\r\n\r\n"));
    ASSERT_TRUE(other->Read());
    auto chunks = s.Connect();
    std::string req = "POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 5; ++i) req += "100000\r\n" + std::string(1 << 20, 's') + "\r\n";
    chunks->SendRaw(req + "0\r\n\r\n");
    ASSERT_TRUE(chunks->Read());
    auto get = s.Connect();
    // The larger limit does not cover a GET of the same path; one byte over 4 MiB is refused.
    ASSERT_TRUE(get->SendRaw("GET /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 4194305\r\n\r\n"));
    ASSERT_TRUE(get->Read());
  }
  // Two refusals for /upload, two for /size and one for the GET.
  EXPECT_EQ(rec.Get(), std::vector<std::string>(5, "413 Request Entity Too Large"));
}

TEST(Server, ACleanCloseCausesNothingAndATruncatedRequestIsABadRequest) {
  Recorded rec;
  Served s(TestApp(&rec));
  {
    auto c = s.Connect();
    // Ending the input before any byte of a request is no error: the server closes and the error
    // handler is not called.
    c->ShutdownSend();
    EXPECT_TRUE(c->PeerClosed());
  }
  {
    auto c = s.Connect();
    c->SendRaw("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
    c->ShutdownSend();
    auto r = c->Read();
    ASSERT_TRUE(r) << c->LastError();
    EXPECT_EQ(r->Header("Connection"), "close");
  }
  EXPECT_EQ(rec.Get(), std::vector<std::string>{"400 Bad Request"});
}

TEST(Server, HttpOneZeroClosesUnlessAskedToKeepAlive) {
  Recorded rec;
  Served s(TestApp(&rec));
  {
    auto c = s.Connect();
    c->SendRaw("GET / HTTP/1.0\r\n\r\n");
    auto r = c->Read();
    ASSERT_TRUE(r) << c->LastError();
    EXPECT_EQ(r->body, "hello");
    EXPECT_TRUE(c->PeerClosed());
  }
  auto c = s.Connect();
  c->SendRaw("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  auto r = c->Read();
  ASSERT_TRUE(r);
  // Staying open is not the default in HTTP/1.0, so the server has to say it.
  EXPECT_EQ(r->Header("Connection"), "keep-alive");
  c->SendRaw("GET /echo/2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  auto last = c->Read();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->body, "2");
  EXPECT_EQ(last->Header("Connection"), "close");
  EXPECT_TRUE(c->PeerClosed());
}

TEST(Server, ExpectContinueGetsTheGoAhead) {
  Recorded rec;
  Served s(TestApp(&rec));
  auto c = s.Connect();
  // The body is held back until the interim answer arrives; a server that waited for the body
  // first would leave both sides waiting.
  c->SendRaw("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
  auto interim = c->Read();
  ASSERT_TRUE(interim) << c->LastError();
  EXPECT_EQ(interim->status, 100);
  c->SendRaw("abcd");
  auto r = c->Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "4");
}

// With every connection busy there is no idle one to make room, so a newcomer is told.
TEST(Server, ConnectionsBeyondTheLimitGet503AndAreClosed) {
  // Holds the /slow handlers in place until the test lets them go; waiting tells how many have got
  // there.
  std::latch release(1);
  std::atomic<int> waiting{0};
  auto app = std::make_unique<App>(Config{});
  app->Endpoint(kGet, "/", [&](Context& c) {
    c.Res().SetBody("hello");
    return Error();
  });
  app->Endpoint(kGet, "/slow", [&](Context& c) {
    ++waiting;
    release.wait();
    c.Res().SetBody("slow");
    return Error();
  });
  ServerOptions options;
  options.maxConnections = 2;
  Served s(std::move(app), options);
  auto a = s.Connect();
  auto b = s.Connect();
  ASSERT_TRUE(a->Send("GET", "/slow"));
  ASSERT_TRUE(b->Send("GET", "/slow"));
  // Polls for up to five seconds: the newcomer may connect only when both connections are inside a
  // handler, or an idle one could be closed to make room.
  for (int i = 0; i < 500 && waiting < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(waiting, 2);
  auto extra = s.Connect();
  auto refused = extra->Read();
  ASSERT_TRUE(refused) << extra->LastError();
  EXPECT_EQ(refused->status, 503);
  // The first line break is the last byte, so the body is one line.
  EXPECT_EQ(refused->body.find('\n'), refused->body.size() - 1);
  EXPECT_TRUE(extra->PeerClosed());
  release.count_down();
  ASSERT_TRUE(a->Read());
  // Closing this client frees one of the two slots, while b still holds the other.
  a.reset();
  // Once a slot is free again a new connection is served; the server notices the close
  // asynchronously, so a few attempts are allowed.
  bool served = false;
  // Up to 50 tries 20 ms apart, about one second. An attempt that is refused or gets no answer is
  // simply repeated.
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    auto c = s.Connect();
    auto r = c->Request("GET", "/");
    served = r && r->status == 200;
    if (!served) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(served);
}

// A hundred handlers blocked at once (as on a dead mail server) neither stall their event
// loops nor keep a quick request waiting, with one loop or several.
TEST(Server, SlowHandlersDoNotHoldUpOthers) {
  for (unsigned loops : {1u, 3u}) {
    SCOPED_TRACE(loops);
    std::latch release(1);
    std::atomic<int> waiting{0};
    auto app = std::make_unique<App>(Config{});
    app->Endpoint(kGet, "/slow", [&](Context& c) {
      ++waiting;
      release.wait();
      c.Res().SetBody("slow");
      return Error();
    });
    app->Endpoint(kGet, "/fast", [](Context& c) {
      c.Res().SetBody("fast");
      return Error();
    });
    ServerOptions options;
    options.ioThreads = loops;
    Served s(std::move(app), options);
    // Lets the slow handlers go on every way out, or a failed assertion would leave the server
    // waiting for them as it stops.
    std::unique_ptr<std::latch, void (*)(std::latch*)> releaseOnExit(
        &release, [](std::latch* l) { l->count_down(); });
    std::vector<std::unique_ptr<test_support::HttpClient>> slow;
    for (int i = 0; i < 100; ++i) {
      slow.push_back(s.Connect());
      ASSERT_TRUE(slow.back()->Send("GET", "/slow"));
    }
    // All hundred must be blocked at the same moment before the quick requests are sent, or their
    // answers would prove little.
    for (int i = 0; i < 500 && waiting < 100; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(waiting, 100);
    for (unsigned i = 0; i < loops; ++i) {  // one quick request on every loop
      auto c = s.Connect();
      auto r = c->Request("GET", "/fast");
      ASSERT_TRUE(r) << c->LastError();
      EXPECT_EQ(r->body, "fast");
    }
    // Runs the deleter now and leaves the pointer empty, so the latch, which starts at one, is not
    // counted down a second time at the end of the scope.
    releaseOnExit.reset();
    for (auto& client : slow) {
      auto done = client->Read();
      ASSERT_TRUE(done) << client->LastError();
      EXPECT_EQ(done->body, "slow");
    }
  }
}

// A handler that waits for a descriptor (as a database statement does) lets go of its loop's
// only thread meanwhile, with no thread added: the loop answers another request, whose
// handler makes the descriptor ready, and the first handler then carries on and answers.
TEST(Server, AHandlerWaitingForADescriptorLeavesItsThreadToOthers) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // Declared before the server, so the pipe is closed only after the handlers that use it have
  // ended.
  std::unique_ptr<int[], void (*)(int*)> closeOnExit(pipeEnds, [](int* fds) {
    ::close(fds[0]);
    ::close(fds[1]);
  });
  auto app = std::make_unique<App>(Config{});
  app->Endpoint(kGet, "/wait", [&](Context& c) {
    const bool onFiber = fiber::OnFiber();
    // Suspends the handler until a byte can be read or ten seconds pass; the limit keeps a failed
    // test from hanging.
    const unsigned ready = fiber::Wait(pipeEnds[0], fiber::kReadable, 10s);
    char byte = 0;
    const bool read = ready == fiber::kReadable && ::read(pipeEnds[0], &byte, 1) == 1;
    c.Res().SetBody(std::string(onFiber ? "fiber " : "thread ") + (read ? "woken" : "timed out"));
    return Error();
  });
  app->Endpoint(kGet, "/wake", [&](Context& c) {
    c.Res().SetBody(::write(pipeEnds[1], "w", 1) == 1 ? "woke" : "failed");
    return Error();
  });
  ServerOptions options;
  // One loop and no added threads leave a single thread for both handlers, so /wake can run only
  // if /wait has let go of it.
  options.ioThreads = 1;
  options.maxAddedThreads = 0;
  Served s(std::move(app), options);
  auto waiting = s.Connect();
  ASSERT_TRUE(waiting->Send("GET", "/wait"));
  std::this_thread::sleep_for(50ms);  // the wait has begun (or the test shows nothing)
  auto waker = s.Connect();
  // If the thread were held, this would get no turn until the ten seconds ran out and the first
  // answer would read "timed out".
  auto woke = waker->Request("GET", "/wake");
  ASSERT_TRUE(woke) << waker->LastError();
  EXPECT_EQ(woke->body, "woke");
  auto woken = waiting->Read();
  ASSERT_TRUE(woken) << waiting->LastError();
  // The first word shows that the handler ran on a fiber, the second that the byte woke it rather
  // than the timeout.
  EXPECT_EQ(woken->body, "fiber woken");
}

// The cpus the calling thread may run on.
std::set<int> ThreadCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::set<int> cpus;
  // Pid 0 means the calling thread. On failure the set is empty, which the test below rejects.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.insert(cpu);
  }
  return cpus;
}

// With a loop per usable cpu there is a loop thread for each cpu of the process, and no loop is
// held to one of them; a loop count given by the caller is kept.
TEST(Server, LoopsPerCpuRunOnAnyOfTheProcessCpus) {
  // Read in the test's own thread before a server exists, as the set that the loop threads are
  // compared with.
  const std::set<int> usable = ThreadCpus();
  ASSERT_FALSE(usable.empty());
  for (unsigned loops : {0u, 2u}) {
    SCOPED_TRACE(loops);
    std::mutex mutex;
    std::vector<std::set<int>> seen;
    std::set<std::thread::id> threads;
    auto app = std::make_unique<App>(Config{});
    app->Endpoint(kGet, "/", [&](Context& c) {
      std::lock_guard lock(mutex);
      seen.push_back(ThreadCpus());
      threads.insert(std::this_thread::get_id());
      c.Res().SetBody("ok");
      return Error();
    });
    ServerOptions options;
    options.ioThreads = loops;
    // Started directly, because Served replaces a loop count of 0 with 2.
    auto server = Server::Start(*app, "127.0.0.1:", options);
    ASSERT_TRUE(server) << server.error().Text();
    const std::size_t count = loops ? loops : usable.size();
    for (std::size_t i = 0; i < count; ++i) {  // connections go to the loops in turn
      std::string why;
      auto client = test_support::HttpClient::Connect((*server)->Port(), &why);
      ASSERT_TRUE(client) << why;
      ASSERT_TRUE(client->Request("GET", "/")) << client->LastError();
    }
    (*server)->Stop();
    std::lock_guard lock(mutex);
    // One handler run per connection and, on the next line, a different thread for each: with
    // eight usable cpus and loops at 0, eight entries from eight threads.
    ASSERT_EQ(seen.size(), count);
    EXPECT_EQ(threads.size(), count);
    // Equality with the full set fails if a loop is pinned to one cpu of several.
    for (const auto& cpus : seen) EXPECT_EQ(cpus, usable);
  }
}

TEST(Server, ListenRefusesBadAddresses) {
  App app(Config{});
  // In turn: no colon, a port by name, a port above 65535, an octet above 255, a negative port and
  // a hexadecimal one.
  for (std::string_view address : {"8080", ":http", ":70000", "256.0.0.1:1", ":-1", ":0x50"}) {
    auto server = Server::Start(app, address);
    EXPECT_FALSE(server) << address;
  }
  EXPECT_EQ(Server::Start(app, ":70000").error().Text(), "listen tcp :70000: invalid port");
  // No port, or a port of zeros, lets the system choose one.
  for (std::string_view address : {"127.0.0.1:0", "127.0.0.1:00"}) {
    auto chosen = Server::Start(app, address);
    ASSERT_TRUE(chosen) << address;
    EXPECT_NE((*chosen)->Port(), 0) << address;
  }
  // This server stays alive to the end of the test, so its port is still in use when the second
  // one asks for it.
  auto first = Server::Start(app, "127.0.0.1:");
  ASSERT_TRUE(first);
  auto taken = Server::Start(app, "127.0.0.1:" + std::to_string((*first)->Port()));
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().Text().find("listen"), std::string::npos);
}

}  // namespace
}  // namespace platform::http
