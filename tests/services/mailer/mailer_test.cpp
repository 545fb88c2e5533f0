/*
 * Checks the mailer's SMTP dialogue line by line against a scripted server, and the login object
 * on its own. Join puts a script together from greeting, login and delivery parts; Settings points
 * the mailer at the server's port; after the send, Finish tells whether the script ran to its end
 * and where it went astray. The scripts, the settings and the mail sent by SendFailureMail share
 * the same user, password, subject and text, so a change to one has to be made in the others.
 */
#include "internal/services/mailer/mailer.hpp"

#include <gtest/gtest.h>

#include "tests/support/env/fake_env.hpp"
#include "tests/support/smtp/scripted_server.hpp"

namespace blog::mailer {
namespace {

using test_support::Expect;
using test_support::FakeEnv;
using test_support::Reply;
using test_support::ScriptedSmtpServer;
using test_support::ScriptStep;

// Keeps the order of the parts, which is the order of the dialogue.
std::vector<ScriptStep> Join(std::initializer_list<std::vector<ScriptStep>> parts) {
  std::vector<ScriptStep> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The hyphen in "250-test" announces a further line and the space in "250 AUTH LOGIN" ends the
// reply. STARTTLS is not offered, so these sessions stay unencrypted.
std::vector<ScriptStep> Hello() {
  return {Reply("220 ready"), Expect("EHLO localhost"), Reply("250-test"), Reply("250 AUTH LOGIN")};
}

// user@blog.test / s3cret, prompted with the given challenge for the user name.
std::vector<ScriptStep> Login(std::string user_challenge) {
  // The two long Expect lines are the user name and the password in Base64, so they change
  // together with the credentials in Settings.
  return {Expect("AUTH LOGIN"),
          Reply("334 " + user_challenge),
          Expect("dXNlckBibG9nLnRlc3Q="),
          Reply("334 UGFzc3dvcmQ6"),
          Expect("czNjcmV0"),
          Reply("235 ok")};
}

// The empty line separates headers from text, and the lone dot ends the message. The text is sent
// without a final newline, so the mailer has to end that line itself before the dot.
std::vector<ScriptStep> Delivery() {
  return {Expect("MAIL FROM:<user@blog.test>"),
          Reply("250 ok"),
          Expect("RCPT TO:<admin@blog.test>"),
          Reply("250 ok"),
          Expect("DATA"),
          Reply("354 go"),
          Expect("To: admin@blog.test"),
          Expect("From: user@blog.test"),
          Expect("Subject: Ошибка"),
          Expect("Content-Type: text/plain; charset=\"UTF-8\""),
          Expect(""),
          Expect("Код: 500"),
          Expect("Текст: boom"),
          Expect("."),
          Reply("250 queued"),
          Expect("QUIT"),
          Reply("221 bye")};
}

FakeEnv Settings(const ScriptedSmtpServer& server) {
  FakeEnv env;
  env.smtp_host = "127.0.0.1";
  env.smtp_port = std::to_string(server.Port());
  env.smtp_user = "user@blog.test";
  env.smtp_password = "s3cret";
  return env;
}

platform::Error SendFailureMail(IMailer& m) {
  return m.Send("admin@blog.test", "Ошибка", "Код: 500\r\nТекст: boom");
}

TEST(Mailer, SendsTheComposedMessageWithTrimmedSettings) {
  ScriptedSmtpServer server(Join({Hello(), Login("VXNlcm5hbWU6"), Delivery()}));
  FakeEnv env = Settings(server);
  // Blanks of several kinds, as a configuration file may carry them after "=".
  env.smtp_host = " \t127.0.0.1\u00A0";
  // The blanks include no-break, ideographic, em and hair spaces, so trimming ASCII whitespace
  // alone would not pass: the script accepts the user name and password only without them.
  env.smtp_port = "\u3000" + env.smtp_port + " ";
  env.smtp_user = "\u2003user@blog.test\r";
  env.smtp_password = " s3cret\u200A";
  platform::Error err = SendFailureMail(*Init(env));
  auto t = server.Finish();
  EXPECT_FALSE(err) << err.Text();
  EXPECT_TRUE(t.completed) << t.mismatch;
}

// Four settings times three kinds of blank make twelve rounds. A missing setting switches mail
// off: Send reports success and does not even connect, so the script goes unused.
TEST(Mailer, DisabledWhenASettingIsEmptyOrBlank) {
  for (int blanked = 0; blanked < 4; ++blanked) {
    for (std::string blank : {"", "  ", "\t\u00A0\u3000"}) {
      ScriptedSmtpServer server(Hello());
      FakeEnv env = Settings(server);
      std::string* fields[] = {&env.smtp_host, &env.smtp_port, &env.smtp_user, &env.smtp_password};
      *fields[blanked] = blank;
      platform::Error err = SendFailureMail(*Init(env));
      EXPECT_FALSE(err) << blanked << ": " << err.Text();
      EXPECT_EQ(0, server.Finish().connections) << blanked;
    }
  }
}

// The prompt is compared without regard to case or surrounding blanks; all three spellings must
// lead to the same answer and a full delivery.
TEST(Mailer, LoginChallengesInAnyCaseWithBlanks) {
  // Base64 of "Username:", "username" and " USERNAME: ".
  for (std::string challenge : {"VXNlcm5hbWU6", "dXNlcm5hbWU=", "IFVTRVJOQU1FOiA="}) {
    ScriptedSmtpServer server(Join({Hello(), Login(challenge), Delivery()}));
    platform::Error err = SendFailureMail(*Init(Settings(server)));
    auto t = server.Finish();
    EXPECT_FALSE(err) << challenge << ": " << err.Text();
    EXPECT_TRUE(t.completed) << challenge << ": " << t.mismatch;
  }
}

// The client answers a prompt it does not know with "*", which cancels the login in SMTP, and
// still closes with QUIT. The caller gets the error about the prompt, not the server's 501.
TEST(Mailer, UnknownChallengeCancelsTheLogin) {
  ScriptedSmtpServer server(Join({Hello(),
                                  {Expect("AUTH LOGIN"), Reply("334 TG9naW46"), Expect("*"),
                                   Reply("501 cancelled"), Expect("QUIT"), Reply("221 bye")}}));
  platform::Error err = SendFailureMail(*Init(Settings(server)));
  auto t = server.Finish();
  EXPECT_EQ("unexpected server challenge: login", err.Text());
  EXPECT_TRUE(t.completed) << t.mismatch;
}

// Connects to the scripted server on 127.0.0.1 but tells the login it talks to another host.
class RemoteName : public platform::smtp::Auth {
 public:
  // Keeps only a reference, so the wrapped login must outlive this object.
  explicit RemoteName(mailerAuth& inner) : inner_(inner) {}
  platform::Result<platform::smtp::AuthStart> Start(
      const platform::smtp::ServerInfo& server) override {
    // Only the name is replaced, in a copy; whether the connection is encrypted is passed on as it
    // came.
    auto remote = server;
    remote.name = "mail.example.org";
    return inner_.Start(remote);
  }
  platform::Result<std::optional<std::string>> Next(std::string_view from, bool more) override {
    return inner_.Next(from, more);
  }

 private:
  mailerAuth& inner_;
};

// The refusal comes from Start, before any AUTH line, so the script goes straight from the
// greeting to QUIT. The list of received lines confirms that neither the user name nor the
// password was sent.
TEST(Mailer, NoCredentialsInPlainTextToAnotherHost) {
  ScriptedSmtpServer server(Join({Hello(), {Expect("QUIT"), Reply("221 bye")}}));
  auto login = GetMailerAuth("user@blog.test", "s3cret");
  RemoteName remote(login);
  platform::Error err = platform::smtp::SendMail(server.Address(), remote, "user@blog.test",
                                                 "admin@blog.test", "x\r\n");
  auto t = server.Finish();
  EXPECT_EQ("smtp: refusing to log in to mail.example.org over an unencrypted connection",
            err.Text());
  EXPECT_TRUE(t.completed) << t.mismatch;
  EXPECT_EQ((std::vector<std::string>{"EHLO localhost\r\n", "QUIT\r\n"}), t.received);
}

// "localhost.example" makes sure the whole name is compared, not its beginning. The remote host
// refused in plain text is accepted once the connection is encrypted. No initial response is
// given, since the user name waits for the server's prompt.
TEST(MailerAuth, StartRefusesPlainTextOnlyAwayFromThisHost) {
  struct Case {
    std::string name;
    bool tls;
    bool allowed;
  };
  const Case cases[] = {
      {"localhost", false, true},
      {"127.0.0.1", false, true},
      {"::1", false, true},
      {"mail.example.org", false, false},
      {"localhost.example", false, false},
      {"mail.example.org", true, true},
  };
  for (const auto& c : cases) {
    auto auth = GetMailerAuth("u", "p");
    auto start = auth.Start({c.name, c.tls, {"LOGIN"}});
    ASSERT_EQ(c.allowed, start.has_value()) << c.name << " tls=" << c.tls;
    if (start) {
      EXPECT_EQ("LOGIN", start->mechanism);
      EXPECT_FALSE(start->initial_response);
    }
  }
}

TEST(MailerAuth, NextAnswersPromptsAndNothingOnceDone) {
  auto auth = GetMailerAuth("u", "p");
  // The answer follows from what the prompt asks, not from its turn: the password is given
  // although no user name was requested before.
  EXPECT_EQ("p", auth.Next("\tPassword:\n", true).value_or("?"));
  EXPECT_EQ(std::nullopt, auth.Next("2.7.0 Authentication successful", false).value());
  // One closing colon is cut and the rest lower-cased, so "Username::" becomes "username:", which
  // is not the known prompt.
  auto odd = auth.Next("Username::", true);
  ASSERT_FALSE(odd);
  EXPECT_EQ("unexpected server challenge: username:", odd.error().Text());
}

}  // namespace
}  // namespace blog::mailer
