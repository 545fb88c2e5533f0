#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/http/server_fixture.hpp"

namespace platform::http {
namespace {

using namespace std::chrono_literals;

// Limits short enough for a test; the shape of each is that of the deployed one.
TimeLimits ShortLimits() {
  TimeLimits limits;
  limits.idle = 400ms;
  limits.head = 400ms;
  limits.bodyGrace = 400ms;
  limits.bodyBytesPerSecond = 2000;
  limits.unreadAnswer = 400ms;
  limits.linger = 400ms;
  return limits;
}

class TimeLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto app = std::make_unique<App>(Config{});
    app->Endpoint(kGetHead, "/", [](Context& c) {
      c.Res().SetBody("home");
      return Error();
    });
    app->Endpoint(kGet, "/big", [](Context& c) {
      c.Res().SetBody(std::string(32 << 20, 'b'));
      return Error();
    });
    app->Endpoint(kPost, "/size", [this](Context& c) {
      ++bodiesServed_;
      c.Res().SetBody(std::to_string(c.Body().size()));
      return Error();
    });
    ServerOptions options;
    options.timeLimits = ShortLimits();
    served_.emplace(std::move(app), options);
  }

  std::unique_ptr<test_support::HttpClient> Connect() const {
    auto c = test_support::HttpClient::Connect(served_->Port(), nullptr, 5s);
    EXPECT_TRUE(c);
    return c;
  }

  // Sends `piece` every `every` until the server closes the connection (true) or `most`
  // pieces have gone (false).
  static bool TrickleUntilClosed(test_support::HttpClient& c, std::string_view piece,
                                 std::chrono::milliseconds every, int most) {
    for (int i = 0; i < most; ++i) {
      if (!c.SendRaw(piece)) return true;
      std::this_thread::sleep_for(every);
    }
    return false;
  }

  std::atomic<int> bodiesServed_{0};
  std::optional<testing::Served> served_;
};

TEST_F(TimeLimitsTest, ASilentConnectionClosesWithoutAnAnswerNewOrKeptAlive) {
  auto fresh = Connect();
  auto kept = Connect();
  ASSERT_TRUE(fresh && kept);
  auto r = kept->Request("GET", "/");
  ASSERT_TRUE(r) << kept->LastError();
  EXPECT_EQ(r->body, "home");
  EXPECT_EQ(fresh->ReadToClose(), "");
  EXPECT_EQ(kept->ReadToClose(), "");
}

TEST_F(TimeLimitsTest, AHeadThatTakesLongerThanItsLimitIsDroppedWhileAQuickOneIsServed) {
  auto quick = Connect();
  ASSERT_TRUE(quick->SendRaw("GET / HTTP/1.1\r\nHo"));
  std::this_thread::sleep_for(100ms);
  auto r = (quick->SendRaw("st: x\r\n\r\n"), quick->Read());
  ASSERT_TRUE(r) << quick->LastError();
  EXPECT_EQ(r->body, "home");

  // Each byte comes well within the idle limit, but the head never ends.
  auto slow = Connect();
  ASSERT_TRUE(slow->SendRaw("GET / HTTP/1.1\r\n"));
  EXPECT_TRUE(TrickleUntilClosed(*slow, "X", 50ms, 100));
  EXPECT_EQ(slow->ReadToClose(), "");
}

TEST_F(TimeLimitsTest, ABodySlowerThanTheLeastRateIsDroppedAndOneAtTheRateIsServed) {
  // 2000 bytes a second are owed after the grace; 3000 in pieces of 300 every 100 ms keep up.
  auto steady = Connect();
  ASSERT_TRUE(steady->SendRaw("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 3000\r\n\r\n"));
  EXPECT_FALSE(TrickleUntilClosed(*steady, std::string(300, 'a'), 100ms, 10));
  auto r = steady->Read();
  ASSERT_TRUE(r) << steady->LastError();
  EXPECT_EQ(r->body, "3000");

  // 20 bytes every 100 ms fall behind once the grace is over.
  auto slow = Connect();
  ASSERT_TRUE(slow->SendRaw("POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"));
  EXPECT_TRUE(TrickleUntilClosed(*slow, std::string(20, 'a'), 100ms, 100));
  EXPECT_EQ(slow->ReadToClose(), "");
  EXPECT_EQ(bodiesServed_, 1);
}

TEST_F(TimeLimitsTest, AnAnswerTheClientDoesNotReadIsCutOff) {
  auto c = Connect();
  ASSERT_TRUE(c->Send("GET", "/big"));
  std::this_thread::sleep_for(1500ms);  // the buffers fill, then nothing is taken
  auto all = c->ReadToClose();
  ASSERT_TRUE(all) << "the server kept the connection";
  EXPECT_LT(all->size(), std::size_t{32 << 20});
}

}  // namespace
}  // namespace platform::http
