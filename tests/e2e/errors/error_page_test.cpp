/*
 * Runs the site as a whole and checks what a failed request leaves behind: the page the client
 * gets, the mail the admin gets and the lines the app writes to stderr. A test opens its database,
 * starts an SMTP peer when it expects mail, puts the peer's settings into the site's config and
 * only then starts the site. It then provokes a failure over HTTP and compares the reply and the
 * received mail with expected texts. The two Expect helpers hold the shared wording of page and
 * mail, so an edit there reaches the tests that call them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/public/site.hpp"

namespace {

using e2e::Contains;
using e2e::Fetch;
using e2e::Get;
using test_support::HttpReply;

constexpr std::string_view kInternalTitle = "Внутренняя ошибка";
constexpr std::string_view kInternalText = "Внутренняя ошибка сервера, идем исправлять...";

// The status line must carry the real code, while the body keeps one fixed wording for every
// failure. Each check is non-fatal and prints the body, so one run shows all the differences.
void ExpectInternalErrorPage(const HttpReply& r, int status) {
  EXPECT_EQ(r.status, status) << r.body;
  EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(Contains(r.body, std::string(e2e::kSiteTitle) + "</title>")) << r.body;
  EXPECT_TRUE(Contains(r.body, kInternalTitle)) << r.body;
  EXPECT_TRUE(Contains(r.body, kInternalText)) << r.body;
  // The page shows 500 whatever the real code.
  EXPECT_TRUE(Contains(r.body, ">500<")) << r.body;
}

// The whole mail the failure of `code` with `text` sends: headers byte for byte, then the body.
void ExpectFailureMail(const test_support::ReceivedMail& mail, const test_support::SmtpPeer& peer,
                       int code, std::string_view text) {
  // The envelope is checked apart from the headers: the SMTP user is the sender and the admin
  // address is the only recipient.
  EXPECT_EQ(mail.mail_from, peer.User());
  EXPECT_EQ(mail.rcpt_tos, std::vector<std::string>{std::string(e2e::kAdminEmail)});
  // The comparison is for equality, so an added header, a changed order or a bare line feed fails
  // it. For code 405 the body reads "Код: 405", CRLF, "Текст: Method Not Allowed", CRLF.
  EXPECT_EQ(mail.data, "To: " + std::string(e2e::kAdminEmail) + "\r\nFrom: " + peer.User() +
                           "\r\nSubject: Ошибка на сайте blog.example.ru\r\n"
                           "Content-Type: text/plain; charset=\"UTF-8\"\r\n\r\n"
                           "Код: " +
                           std::to_string(code) + "\r\nТекст: " + std::string(text) + "\r\n");
}

// Members are destroyed in reverse order of declaration, so app_ goes before db_ and the app
// object never outlives the database it was configured with. Keep db_ declared first.
class ErrorPages : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  void Start(const std::vector<std::string>& extra = {},
             std::optional<std::filesystem::path> templates = std::nullopt) {
    // The port is chosen first because it goes into the config and is also where the tests send
    // their requests.
    port_ = test_support::FreePort();
    test_support::AppOptions options;
    options.config = e2e::SiteConfig(port_, db_->Settings());
    // The test's own settings are added after the common ones, and both must be in place before
    // StartSite gets the options.
    e2e::Append(options.config, extra);
    options.templates = std::move(templates);
    ASSERT_TRUE(e2e::StartSite(app_, options));
  }

  // A method that "/" does not take: the internal-error page with the real code 405.
  void ExpectMethodNotAllowed() {
    // POST to "/" is a failure that needs no broken database or templates, which makes it the
    // cheapest way to trigger a mail.
    HttpReply r = Fetch(port_, "POST", "/");
    ExpectInternalErrorPage(r, 405);
    EXPECT_EQ(r.Header("Allow"), "GET, HEAD");
  }

  std::unique_ptr<test_support::TestDatabase> db_;
  std::optional<test_support::App> app_;
  int port_ = 0;
};

TEST_F(ErrorPages, NotFoundSendsNoMailWhileMethodNotAllowedMailsItsRealCode) {
  // The peer has to exist before the site starts, because MailConfig builds the site's settings
  // from it.
  auto peer = test_support::SmtpPeer::Start({});
  // A fatal assertion inside Start only leaves Start itself. The wrapper makes the test stop too,
  // instead of sending requests to a site that did not come up.
  ASSERT_NO_FATAL_FAILURE(Start(e2e::MailConfig(peer)));

  HttpReply r = Get(port_, "/no-such-page");
  EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(Contains(r.body, std::string(e2e::kSiteTitle) + "</title>")) << r.body;
  EXPECT_TRUE(Contains(r.body, "Страница не найдена")) << r.body;
  EXPECT_TRUE(Contains(r.body, "Запрашиваемая вами страница не найдена")) << r.body;
  EXPECT_TRUE(Contains(r.body, ">404<")) << r.body;

  // Mails are delivered before the page goes out, so the one mail there is belongs to the 405.
  ASSERT_NO_FATAL_FAILURE(ExpectMethodNotAllowed());
  // The 404 was requested first, so a mail sent for it would either raise the count or take the
  // place of mails[0], and the exact check below would fail.
  auto mails = peer.WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u) << peer.Log();
  ExpectFailureMail(mails[0], peer, 405, "Method Not Allowed");
  EXPECT_EQ(e2e::LogLines(app_->Stderr()), std::vector<std::string>{});
}

TEST_F(ErrorPages, DatabaseFailureMailsTheClientsErrorText) {
  auto peer = test_support::SmtpPeer::Start({});
  ASSERT_NO_FATAL_FAILURE(Start(e2e::MailConfig(peer)));
  // The table is renamed after the start, so the site comes up normally and the failure belongs to
  // the request. Exec returns an empty string on success.
  ASSERT_EQ(db_->Exec("RENAME TABLE article TO article_gone"), "");

  ExpectInternalErrorPage(Get(port_, "/"), 500);
  auto mails = peer.WaitForMails(1);
  ASSERT_EQ(mails.size(), 1u) << peer.Log();
  const std::string body = e2e::MailBody(mails[0]);
  // Only the start of the body and a fragment of the error are compared, since the rest of the
  // text comes from the database and names the test's own schema.
  EXPECT_TRUE(body.starts_with("Код: 500\r\nТекст: ")) << body;
  EXPECT_TRUE(Contains(body, "article' doesn't exist")) << body;
}

// A request the server cannot read gets the internal-error page with its real code, a mail,
// and the end of the connection.
TEST_F(ErrorPages, UnreadableRequestsAreAnsweredMailedAndTheConnectionClosed) {
  auto peer = test_support::SmtpPeer::Start({});
  ASSERT_NO_FATAL_FAILURE(Start(e2e::MailConfig(peer)));

  std::string oversized = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // Starting at 10 keeps the number at two digits (10 to 59), so each filler line is 9 + 2 + 2 +
  // 86 + 2 = 101 bytes. Fifty of them make 5050, and with the 33 bytes before and the final CRLF
  // the head is 5085 bytes, well over 4096.
  for (int i = 0; i < 50; ++i) {
    oversized += "X-Filler-" + std::to_string(i + 10) + ": " + std::string(86, 'a') + "\r\n";
  }
  oversized += "\r\n";
  ASSERT_GT(oversized.size(), 5000u);

  struct Case {
    const char* name;
    std::string request;
    int code;
    const char* text;
  };
  // 4194305 is 4 * 1024 * 1024 + 1, one byte over the limit. No body follows the head, so the 413
  // has to come from the declared length alone.
  const std::vector<Case> cases = {
      {"head over 4096 bytes", oversized, 431, "Request Header Fields Too Large"},
      {"body over 4 MiB", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4194305\r\n\r\n",
       413, "Request Entity Too Large"},
      {"header line without a colon", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nBroken\r\n\r\n", 400,
       "Bad Request"},
  };
  // A connection closed cleanly before any request gets no answer, hence no mail either.
  auto idle = test_support::HttpClient::Connect(port_, nullptr, std::chrono::seconds(2));
  ASSERT_TRUE(idle);
  // Only the sending side is closed, so the client could still receive an answer if the server
  // wrote one.
  idle->ShutdownSend();
  EXPECT_FALSE(idle->Read()) << "answered a connection that sent nothing";

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto client = test_support::HttpClient::Connect(port_);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->SendRaw(c.request));
    auto r = client->Read();
    ASSERT_TRUE(r) << client->LastError();
    ExpectInternalErrorPage(*r, c.code);
    EXPECT_EQ(r->Header("Connection"), "close");
    EXPECT_TRUE(client->PeerClosed());

    // One peer serves all the cases and its mails add up: after case i there must be i + 1, and
    // mails[i] is the one this case caused. A mail caused by the idle connection would shift the
    // count in the first case.
    auto mails = peer.WaitForMails(i + 1);
    ASSERT_EQ(mails.size(), i + 1) << peer.Log();
    ExpectFailureMail(mails[i], peer, c.code, c.text);
  }
}

// The password consists of two blanks, so the mail settings are incomplete. The failure page must
// come out as usual, and the missing mailer must not add a log line for the failed request.
TEST_F(ErrorPages, DisabledMailerRendersThePageAndLogsNothing) {
  // Settings made only of blanks count as missing.
  ASSERT_NO_FATAL_FAILURE(
      Start({"SMTP_HOST=127.0.0.1", "SMTP_PORT=" + std::to_string(test_support::FreePort()),
             "SMTP_USER=mailer@blog.test", "SMTP_PASSWORD=  "}));
  ASSERT_NO_FATAL_FAILURE(ExpectMethodNotAllowed());
  EXPECT_EQ(e2e::LogLines(app_->Stderr()), std::vector<std::string>{}) << app_->Stderr();
}

// The settings are complete here, but the port is one FreePort just returned and no peer is
// started on it, so delivery fails.
TEST_F(ErrorPages, UnreachableMailServerLeavesOneLogLineAndStillRendersThePage) {
  ASSERT_NO_FATAL_FAILURE(
      Start({"SMTP_HOST=127.0.0.1", "SMTP_PORT=" + std::to_string(test_support::FreePort()),
             "SMTP_USER=mailer@blog.test", "SMTP_PASSWORD=secret"}));
  ASSERT_NO_FATAL_FAILURE(ExpectMethodNotAllowed());

  // The mail goes after the page, from the background sender.
  for (int i = 0; i < 250 && e2e::LogLines(app_->Stderr()).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The wait above ends at the first line or after 250 * 20 ms = 5 seconds. The lines are read
  // again here so that the count and the checks below work on one snapshot.
  const auto lines = e2e::LogLines(app_->Stderr());
  ASSERT_EQ(lines.size(), 1u) << app_->Stderr();
  // regex_match must cover the whole line, so nothing may stand before the date and some text must
  // follow the time.
  static const std::regex kStamped(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \S.*)");
  EXPECT_TRUE(std::regex_match(lines[0], kStamped)) << lines[0];
  EXPECT_FALSE(Contains(lines[0], "secret")) << lines[0];
}

// Only a directory that cannot be read is a load error; an empty one loads no templates.
TEST_F(ErrorPages, WithoutTemplatesPagesFailPlainlyAndMailTheRenderError) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  const auto empty =
      std::filesystem::temp_directory_path() / ("e2e-errors-empty-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  struct Case {
    const char* name;
    std::filesystem::path templates;
    bool reported;
  };
  // The first path is a child that is never created inside the empty directory, so one temporary
  // directory serves both cases.
  for (const Case& c :
       {Case{"absent directory", empty / "none", true}, Case{"empty directory", empty, false}}) {
    SCOPED_TRACE(c.name);
    auto peer = test_support::SmtpPeer::Start({});
    ASSERT_NO_FATAL_FAILURE(Start(e2e::MailConfig(peer), c.templates));
    const std::string out = app_->Stdout();
    if (c.reported) {
      // The first newline must also be the last character, which means exactly one line was
      // printed.
      EXPECT_TRUE(out.starts_with("views: ") && out.ends_with("\n") &&
                  out.find('\n') == out.size() - 1)
          << out;
    } else {
      EXPECT_EQ(out, "");
    }
    // The order matters for the mail check: "/no-such-page" goes first, so a mail wrongly sent for
    // it would be counted or come before the one for "/".
    for (const char* target : {"/no-such-page", "/"}) {
      HttpReply r = Get(port_, target);
      EXPECT_EQ(r.status, 500) << target;
      EXPECT_EQ(r.body, "Internal Server Error") << target;
      EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8") << target;
    }
    // The not-found request mailed nothing; the main page mailed the failed render of "index".
    auto mails = peer.WaitForMails(1);
    ASSERT_EQ(mails.size(), 1u) << peer.Log();
    ExpectFailureMail(mails[0], peer, 500, "render: template index does not exist");
    // Static files do not need the templates.
    EXPECT_EQ(Get(port_, "/favicon.svg").status, 200);
    // The app is stopped inside the loop, before this round's peer goes out of scope and before
    // the next Start fills app_ again.
    app_.reset();
  }
  std::filesystem::remove_all(empty);
}

}  // namespace
