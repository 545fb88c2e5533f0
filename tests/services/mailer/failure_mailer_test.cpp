#include "internal/services/mailer/failure_mailer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace blog::mailer {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records each mail's body; while held, every Send waits until released.
class RecordingMailer : public IMailer {
 public:
  platform::Error Send(std::string_view, std::string_view, std::string_view text) override {
    std::unique_lock lock(mu_);
    ++entered_;
    changed_.notify_all();
    released_.wait(lock, [&] { return !held_; });
    bodies_.emplace_back(text);
    changed_.notify_all();
    return fail_ ? platform::Error("smtp: the server is down") : platform::Error{};
  }

  void Hold() {
    std::lock_guard lock(mu_);
    held_ = true;
  }
  void Release() {
    std::lock_guard lock(mu_);
    held_ = false;
    released_.notify_all();
  }
  void Fail() {
    std::lock_guard lock(mu_);
    fail_ = true;
  }

  // Waits until `count` sends have begun; false after 5 s.
  bool WaitEntered(std::size_t count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 5s, [&] { return entered_ >= count; });
  }

  // The bodies once there are `count`, or those there are after `limit`.
  std::vector<std::string> WaitFor(std::size_t count,
                                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, limit, [&] { return bodies_.size() >= count; });
    return bodies_;
  }

 private:
  std::mutex mu_;
  std::condition_variable released_;
  std::condition_variable changed_;
  std::vector<std::string> bodies_;
  std::size_t entered_ = 0;
  bool held_ = false;
  bool fail_ = false;
};

class FailureMailerTest : public ::testing::Test {
 protected:
  std::shared_ptr<IFailureMailer> Make(FailureMailerOptions options) {
    return NewFailureMailer(mailer_, "admin@blog.test", "Ошибка на сайте blog.test", options);
  }
  std::shared_ptr<RecordingMailer> mailer_ = std::make_shared<RecordingMailer>();
};

// The first failure goes at once and unchanged; its repeats within the window make one
// summary when the window closes, which opens the next window; a quiet window ends it.
TEST_F(FailureMailerTest, RepeatsWithinTheWindowBecomeOneSummaryWithTheCount) {
  auto failures = Make({.window = 300ms});
  for (int i = 0; i < 200; ++i) failures->Report(500, "Error 2003: connection refused");
  failures->Report(405, "Method Not Allowed");

  EXPECT_THAT(mailer_->WaitFor(2), ElementsAre("Код: 500\r\nТекст: Error 2003: connection refused",
                                               "Код: 405\r\nТекст: Method Not Allowed"));
  auto mails = mailer_->WaitFor(3);
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[2],
            "Код: 500\r\nТекст: Error 2003: connection refused\r\nПовторений с предыдущего "
            "письма: 199");

  // Within the window the summary opened, one more repeat: one more summary, then nothing.
  failures->Report(500, "Error 2003: connection refused");
  mails = mailer_->WaitFor(4);
  ASSERT_EQ(mails.size(), 4u);
  EXPECT_THAT(mails[3], HasSubstr("Повторений с предыдущего письма: 1"));
  EXPECT_EQ(mailer_->WaitFor(5, 700ms).size(), 4u);

  failures->Drain(5s);
  const auto stats = dynamic_cast<const FailureMailStatisticsSource&>(*failures).Stats();
  EXPECT_EQ(stats.sent, 4u);
  EXPECT_EQ(stats.coalesced, 200u);
  EXPECT_EQ(stats.failed + stats.dropped, 0u);
}

TEST_F(FailureMailerTest, AFullQueueDropsTheNewestAndTheNextMailCountsThem) {
  auto failures = Make({.window = 60s, .capacity = 3});
  mailer_->Hold();
  failures->Report(500, "a");
  ASSERT_TRUE(mailer_->WaitEntered(1));
  for (const char* text : {"b", "c", "d", "e"}) failures->Report(500, text);
  mailer_->Release();

  EXPECT_THAT(mailer_->WaitFor(3),
              ElementsAre("Код: 500\r\nТекст: a",
                          "Код: 500\r\nТекст: b\r\nНе отправлено писем о других ошибках "
                          "(очередь была полна): 2",
                          "Код: 500\r\nТекст: c"));
  failures->Drain(5s);
  const auto stats = dynamic_cast<const FailureMailStatisticsSource&>(*failures).Stats();
  EXPECT_EQ(stats.dropped, 2u);
  EXPECT_EQ(stats.sent, 3u);
}

TEST_F(FailureMailerTest, AFailedSendIsOneLineOfTheLog) {
  mailer_->Fail();
  auto failures = Make({});
  ::testing::internal::CaptureStderr();
  failures->Report(500, "boom");
  failures->Drain(5s);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(mailer_->WaitFor(1), ElementsAre("Код: 500\r\nТекст: boom"));
  EXPECT_THAT(log, ::testing::EndsWith(" smtp: the server is down\n"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(dynamic_cast<const FailureMailStatisticsSource&>(*failures).Stats().failed, 1u);
}

// At shutdown the open windows' counts go out at once, and the drain gives up at its limit
// when the server does not answer.
TEST_F(FailureMailerTest, DrainSendsThePendingSummariesWithinItsLimit) {
  auto failures = Make({.window = 60s});
  for (int i = 0; i < 3; ++i) failures->Report(500, "boom");
  ASSERT_EQ(mailer_->WaitFor(1).size(), 1u);
  failures->Drain(5s);
  EXPECT_THAT(mailer_->WaitFor(2),
              ElementsAre("Код: 500\r\nТекст: boom",
                          "Код: 500\r\nТекст: boom\r\nПовторений с предыдущего письма: 2"));

  auto stuck = Make({});
  mailer_->Hold();
  stuck->Report(500, "never answered");
  const auto start = std::chrono::steady_clock::now();
  stuck->Drain(200ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  mailer_->Release();
}

}  // namespace
}  // namespace blog::mailer
