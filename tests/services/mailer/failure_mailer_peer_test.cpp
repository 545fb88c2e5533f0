/*
 * Runs the failure mailer on top of the real mail sender and checks the messages a local SMTP
 * server received. Repeats of one failure must shrink to a first mail and a summary, while
 * failures with different texts or codes each get their own mail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "internal/services/mailer/failure_mailer.hpp"
#include "internal/services/mailer/mailer.hpp"
#include "tests/support/env/fake_env.hpp"
#include "tests/support/smtp/smtp_peer.hpp"

namespace blog::mailer {
namespace {

using namespace std::chrono_literals;
using test_support::FakeEnv;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// The failure mails through the real mail sender to a real SMTP server.
TEST(FailureMailerPeer, ABurstOfOneFailureIsOneMailAndOneSummaryAndTwoFailuresTwoMails) {
  auto peer = test_support::SmtpPeer::Start();
  FakeEnv env;
  env.smtp_host = "127.0.0.1";
  env.smtp_port = std::to_string(peer.Port());
  env.smtp_user = peer.User();
  env.smtp_password = peer.Password();
  // The window has to outlast the 200 reports below, or the repeats would split over several
  // summaries. The summary leaves only when it closes, so its length is also the test's waiting
  // time.
  auto failures =
      NewFailureMailer(Init(env), "admin@blog.test", "Ошибка на сайте blog.test", {.window = 1s});

  // The first report is mailed at once and the other 199 are only counted.
  for (int i = 0; i < 200; ++i) failures->Report(500, "Error 2003: connection refused");
  auto mails = peer.WaitForMails(2);
  ASSERT_EQ(mails.size(), 2u) << peer.Log();
  EXPECT_THAT(mails[0].data,
              EndsWith("\r\n\r\nКод: 500\r\nТекст: Error 2003: connection refused\r\n"));
  EXPECT_THAT(mails[1].data, EndsWith("\r\n\r\nКод: 500\r\nТекст: Error 2003: connection "
                                      "refused\r\nПовторений с предыдущего письма: 199\r\n"));

  failures->Report(500, "Error 1146: Table 'blog.tag' doesn't exist");
  failures->Report(431, "Request Header Fields Too Large");
  mails = peer.WaitForMails(4);
  ASSERT_EQ(mails.size(), 4u) << peer.Log();
  EXPECT_THAT(mails[2].data, HasSubstr("Текст: Error 1146: Table 'blog.tag' doesn't exist"));
  EXPECT_THAT(mails[3].data, HasSubstr("Код: 431\r\nТекст: Request Header Fields Too Large"));
  failures->Drain(5s);
}

}  // namespace
}  // namespace blog::mailer
