/*
 * Sends mail with the real mailer to a local SMTP server and checks what that server saw:
 * encryption, login, envelope and the exact text of the message. A rejected login must hand the
 * server's reply back to the caller and leave no mail behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "internal/services/mailer/mailer.hpp"
#include "tests/support/env/fake_env.hpp"
#include "tests/support/smtp/smtp_peer.hpp"

namespace blog::mailer {
namespace {

using test_support::FakeEnv;

TEST(MailerPeer, DeliversOverStartTlsAsRawUtf8WithCrlf) {
  auto peer = test_support::SmtpPeer::Start({.starttls = true});
  // Points certificate verification at the peer's own CA, so it must be set before the send. It
  // stays set for the rest of the process.
  setenv("SSL_CERT_FILE", peer.CaFile().c_str(), 1);
  FakeEnv env;
  env.smtp_host = "localhost";
  env.smtp_port = std::to_string(peer.Port());
  env.smtp_user = peer.User();
  env.smtp_password = peer.Password();

  // The text mixes "\n" with "\r\n", has a line starting with a dot and lacks a final newline. The
  // server must receive CRLF after every line, the last included, and the dot neither lost nor
  // doubled.
  platform::Error err = Init(env)->Send("admin@blog.test", "Ошибка на сайте blog.test",
                                        "Код: 500\nТекст: boom\n.hidden line\r\nlast");
  ASSERT_FALSE(err) << err.Text() << "\n" << peer.Log();

  auto mails = peer.WaitForMails(1);
  ASSERT_EQ(1u, mails.size()) << peer.Log();
  const auto& mail = mails[0];
  EXPECT_TRUE(mail.tls);
  EXPECT_EQ(peer.User(), mail.login.value_or(""));
  EXPECT_EQ(peer.User(), mail.mail_from);
  EXPECT_EQ(std::vector<std::string>{"admin@blog.test"}, mail.rcpt_tos);
  EXPECT_EQ((std::vector<std::string>{"BODY=8BITMIME", "SMTPUTF8"}), mail.mail_options);
  EXPECT_EQ(
      "To: admin@blog.test\r\n"
      "From: " +
          peer.User() +
          "\r\n"
          "Subject: Ошибка на сайте blog.test\r\n"
          "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
          "\r\n"
          "Код: 500\r\n"
          "Текст: boom\r\n"
          ".hidden line\r\n"
          "last\r\n",
      mail.data);
}

TEST(MailerPeer, WrongPasswordIsRefused) {
  auto peer = test_support::SmtpPeer::Start();
  FakeEnv env;
  env.smtp_host = "127.0.0.1";
  env.smtp_port = std::to_string(peer.Port());
  env.smtp_user = peer.User();
  env.smtp_password = "not-the-password";
  platform::Error err = Init(env)->Send("admin@blog.test", "s", "t");
  // 535 is the SMTP reply for failed authentication.
  EXPECT_TRUE(err.Text().starts_with("535 ")) << err.Text();
  EXPECT_TRUE(peer.Mails().empty());
}

}  // namespace
}  // namespace blog::mailer
