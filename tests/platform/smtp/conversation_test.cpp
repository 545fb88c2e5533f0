/*
 * Runs SendMail against a scripted server on the loopback address and checks both sides of the
 * SMTP conversation. Small builders make the steps of each stage, Join puts them into one script,
 * and the server plays that script while FixedLogin supplies the login. After Send returns, Finish
 * gives the transcript: whether the script was completed, where it differed and which lines
 * arrived. The tests go from successful deliveries through refusals and failed logins to time
 * limits, closed connections and addresses that cannot be reached.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "internal/platform/smtp/smtp.hpp"
#include "tests/support/smtp/scripted_server.hpp"

namespace platform::smtp {
namespace {

using namespace std::chrono_literals;
using test_support::Close;
using test_support::Expect;
using test_support::Raw;
using test_support::Reply;
using test_support::ScriptedSmtpServer;
using test_support::ScriptStep;
using test_support::SmtpTranscript;

// Answers the two LOGIN prompts with fixed texts and records what it was asked.
class FixedLogin : public Auth {
 public:
  // No initial response is given, so the command goes out as a bare AUTH LOGIN and the answers
  // follow the prompts.
  Result<AuthStart> Start(const ServerInfo& server) override {
    started = server;
    if (refuse) return Fail(Error("no login here"));
    return AuthStart{"LOGIN", std::nullopt};
  }
  // Called with the decoded text of each challenge, and once more with the text of the success
  // reply, when there is nothing left to answer. Each text is recorded before it is judged, so an
  // unknown challenge is kept too.
  Result<std::optional<std::string>> Next(std::string_view from_server, bool more) override {
    challenges.emplace_back(from_server);
    if (!more) return std::nullopt;
    if (from_server == "Username:") return std::string("user@blog.test");
    if (from_server == "Password:") return std::string("s3cret");
    return Fail(Error("odd challenge"));
  }

  // Set before sending to make Start fail, which ends the login before any AUTH command.
  bool refuse = false;
  // Stays empty if the client never tried to log in, which is how the HELO test tells.
  std::optional<ServerInfo> started;
  std::vector<std::string> challenges;
};

// Short enough for the tests with a silent server to end within seconds.
const Limits kShort{2s, 1s};

std::vector<ScriptStep> Join(std::initializer_list<std::vector<ScriptStep>> parts) {
  std::vector<ScriptStep> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<ScriptStep> Greeting() { return {Reply("220 test.server ready")}; }

std::vector<ScriptStep> Ehlo(std::vector<std::string> extensions) {
  std::vector<ScriptStep> steps = {Expect("EHLO localhost")};
  // In a reply of several lines a dash after the code means that more follow, a space marks the
  // last. One extension, AUTH LOGIN, gives "250-test.server" and then "250 AUTH LOGIN"; with none,
  // the host line itself is the last and gets the space.
  std::string reply = "250" + std::string(extensions.empty() ? " " : "-") + "test.server\r\n";
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    reply += "250" + std::string(i + 1 == extensions.size() ? " " : "-") + extensions[i] + "\r\n";
  }
  // Raw text brings its own line ends, where the texts given to Reply have none.
  steps.push_back(Raw(reply));
  return steps;
}

// The 334 texts are the Base64 of the prompts that FixedLogin knows, and the lines expected after
// them the Base64 of its answers. A change to either side must be made in both places.
std::vector<ScriptStep> Login() {
  return {Expect("AUTH LOGIN"),
          Reply("334 VXNlcm5hbWU6"),
          Expect("dXNlckBibG9nLnRlc3Q="),
          Reply("334 UGFzc3dvcmQ6"),
          Expect("czNjcmV0"),
          Reply("235 2.7.0 Authentication successful")};
}

// Takes the whole MAIL command, because its parameters depend on the extensions offered. The
// recipient is the default one of Send.
std::vector<ScriptStep> Envelope(std::string mail_from) {
  return {Expect(std::move(mail_from)), Reply("250 2.1.0 Ok"), Expect("RCPT TO:<admin@blog.test>"),
          Reply("250 2.1.5 Ok")};
}

// Expects kMessage line by line, with the empty line between header and body, and then the lone
// dot that ends the data. It has to change together with kMessage.
std::vector<ScriptStep> Data() {
  return {Expect("DATA"),           Reply("354 End data with <CR><LF>.<CR><LF>"),
          Expect("Subject: x"),     Expect(""),
          Expect("body"),           Expect("."),
          Reply("250 2.0.0 queued")};
}

std::vector<ScriptStep> Quit() { return {Expect("QUIT"), Reply("221 2.0.0 Bye")}; }

const std::string kMessage = "Subject: x\r\n\r\nbody\r\n";

Error Send(ScriptedSmtpServer& server, Auth& auth, std::string_view to = "admin@blog.test",
           std::string_view message = kMessage) {
  return SendMail(server.Address(), auth, "user@blog.test", to, message, kShort);
}

// The transcript keeps the line end of each received line, so it is added here before comparing
// whole lines.
bool Got(const SmtpTranscript& t, std::string_view line) {
  return std::find(t.received.begin(), t.received.end(), std::string(line) + "\r\n") !=
         t.received.end();
}

TEST(SmtpConversation, DeliversWithLoginAndExtensionsFromMultiLineReplies) {
  ScriptedSmtpServer server(
      Join({Greeting(),
            Ehlo({"PIPELINING", "AUTH PLAIN LOGIN", "8BITMIME", "SMTPUTF8"}),
            Login(),
            Envelope("MAIL FROM:<user@blog.test> BODY=8BITMIME SMTPUTF8"),
            {Expect("DATA"), Reply("354 go ahead"), Expect("To: a"), Expect("..dot first"),
             Expect("bare lf"), Expect("."), Reply("250-queued as 1"), Reply("250 really")},
            Quit()}));
  FixedLogin auth;
  // A line that starts with a dot gets a second one, or the server could take it for the end of
  // the data: ".dot first" arrives as "..dot first". The lines ended by a bare LF must still
  // arrive as separate lines.
  Error err = Send(server, auth, "admin@blog.test", "To: a\n.dot first\r\nbare lf\n");
  auto t = server.Finish();
  EXPECT_FALSE(err) << err.Text();
  EXPECT_EQ("", t.mismatch);
  EXPECT_TRUE(t.completed);
  ASSERT_TRUE(auth.started);
  // The name is the host without its port.
  EXPECT_EQ("127.0.0.1", auth.started->name);
  EXPECT_FALSE(auth.started->tls);
  EXPECT_EQ((std::vector<std::string>{"PLAIN", "LOGIN"}), auth.started->mechanisms);
  // The third entry is the text of the 235 reply, handed over without its code and not decoded as
  // Base64.
  EXPECT_EQ((std::vector<std::string>{"Username:", "Password:", "2.7.0 Authentication successful"}),
            auth.challenges);
}

// The server offers neither 8BITMIME nor SMTPUTF8, so MAIL must go out without parameters. A 251
// reply to RCPT counts as acceptance just like 250.
TEST(SmtpConversation, MailParametersOnlyForOfferedExtensionsAndRcpt25xAccepted) {
  ScriptedSmtpServer server(Join({Greeting(),
                                  Ehlo({"AUTH LOGIN"}),
                                  Login(),
                                  {Expect("MAIL FROM:<user@blog.test>"), Reply("250 ok"),
                                   Expect("RCPT TO:<admin@blog.test>"), Reply("251 will forward")},
                                  Data(),
                                  Quit()}));
  FixedLogin auth;
  Error err = Send(server, auth);
  auto t = server.Finish();
  EXPECT_FALSE(err) << err.Text();
  EXPECT_TRUE(t.completed) << t.mismatch;
}

// A reply to HELO lists no extensions, so there is no mechanism to log in with and the mail goes
// out without a login. An EHLO reply that leaves out AUTH is an error instead, as
// NoAuthOfferedSendsNothingMore shows.
TEST(SmtpConversation, HeloFallbackSendsWithoutLoginOrParameters) {
  ScriptedSmtpServer server(Join({Greeting(),
                                  {Expect("EHLO localhost"), Reply("502 5.5.2 not here"),
                                   Expect("HELO localhost"), Reply("250 hello")},
                                  Envelope("MAIL FROM:<user@blog.test>"),
                                  Data(),
                                  Quit()}));
  FixedLogin auth;
  Error err = Send(server, auth);
  auto t = server.Finish();
  EXPECT_FALSE(err) << err.Text();
  EXPECT_TRUE(t.completed) << t.mismatch;
  EXPECT_FALSE(auth.started);
}

TEST(SmtpConversation, RefusalsEndWithCodeAndText) {
  struct Case {
    std::string name;
    std::vector<ScriptStep> script;
    std::string error;
  };
  // The error is the code and text of the server's reply; the texts of several lines are joined by
  // a line break, so "501-no" and "501 really not" give "501 no\nreally not". A success code can
  // be a refusal too: DATA needs 354 and QUIT needs 221, so 250 fails both. A reply that mixes 250
  // and 251 does not pass as an answer to EHLO; the client falls back to HELO, and the 421 it gets
  // there is the error reported.
  const Case cases[] = {
      {"greeting", {Reply("554 5.3.2 busy")}, "554 5.3.2 busy"},
      {"helo",
       Join({Greeting(),
             {Expect("EHLO localhost"), Reply("500 what"), Expect("HELO localhost"),
              Reply("501-no"), Reply("501 really not")}}),
       "501 no\nreally not"},
      {"mail",
       Join({Greeting(),
             Ehlo({"AUTH LOGIN"}),
             Login(),
             {Expect("MAIL FROM:<user@blog.test>"), Reply("553 5.1.8 bad sender")}}),
       "553 5.1.8 bad sender"},
      {"rcpt",
       Join({Greeting(),
             Ehlo({"AUTH LOGIN"}),
             Login(),
             {Expect("MAIL FROM:<user@blog.test>"), Reply("250 ok"),
              Expect("RCPT TO:<admin@blog.test>"), Reply("550 5.1.1 no such user")}}),
       "550 5.1.1 no such user"},
      {"data",
       Join({Greeting(),
             Ehlo({"AUTH LOGIN"}),
             Login(),
             Envelope("MAIL FROM:<user@blog.test>"),
             {Expect("DATA"), Reply("250 ok")}}),
       "250 ok"},
      {"end of data",
       Join({Greeting(),
             Ehlo({"AUTH LOGIN"}),
             Login(),
             Envelope("MAIL FROM:<user@blog.test>"),
             {Expect("DATA"), Reply("354 go"), Expect("Subject: x"), Expect(""), Expect("body"),
              Expect("."), Reply("552 5.3.4 too big")}}),
       "552 5.3.4 too big"},
      // The server has taken the mail, yet the conversation did not end as it must.
      {"quit",
       Join({Greeting(),
             Ehlo({"AUTH LOGIN"}),
             Login(),
             Envelope("MAIL FROM:<user@blog.test>"),
             Data(),
             {Expect("QUIT"), Reply("250 ok")}}),
       "250 ok"},
      {"malformed", {Reply("22x hello")}, "smtp: malformed server reply: 22x hello"},
      {"mixed codes",
       Join({Greeting(),
             {Expect("EHLO localhost"), Reply("250-a"), Reply("251 b"), Expect("HELO localhost"),
              Reply("421 closing")}}),
       "421 closing"},
  };
  for (const auto& c : cases) {
    ScriptedSmtpServer server(c.script);
    FixedLogin auth;
    Error err = Send(server, auth);
    // Finish comes before the checks, as the transcript is only known once the conversation is
    // over.
    auto t = server.Finish();
    EXPECT_EQ(c.error, err.Text()) << c.name;
    EXPECT_TRUE(t.completed) << c.name << ": " << t.mismatch;
  }
}

// Without AUTH among the extensions the client gives up at once, with neither a MAIL nor a QUIT.
TEST(SmtpConversation, NoAuthOfferedSendsNothingMore) {
  ScriptedSmtpServer server(Join({Greeting(), Ehlo({"8BITMIME", "SIZE 1000"})}));
  FixedLogin auth;
  Error err = Send(server, auth);
  auto t = server.Finish();
  EXPECT_EQ("smtp: server doesn't support AUTH", err.Text());
  EXPECT_TRUE(t.completed);
  EXPECT_EQ(1u, t.received.size());  // the EHLO alone
}

// Whichever side ends the login, the client sends "*" to cancel it and then QUIT. The error
// returned must be the one that ended the login, not the 501 that answers the cancellation.
TEST(SmtpConversation, FailedLoginCancelsAndQuits) {
  struct Case {
    std::string name;
    std::vector<ScriptStep> login;
    std::string error;
  };
  // The cases fail in different places: at the server's refusal, at decoding the challenge, in
  // FixedLogin, whose own error comes back unchanged, and at the server again after both answers
  // were given.
  const Case cases[] = {
      {"refused",
       {Expect("AUTH LOGIN"), Reply("535 5.7.8 bad credentials")},
       "535 5.7.8 bad credentials"},
      {"invalid base64",
       {Expect("AUTH LOGIN"), Reply("334 not*base64")},
       "smtp: server challenge is not valid Base64"},
      {"unknown challenge", {Expect("AUTH LOGIN"), Reply("334 TG9naW46")}, "odd challenge"},
      {"refused password",
       {Expect("AUTH LOGIN"), Reply("334 VXNlcm5hbWU6"), Expect("dXNlckBibG9nLnRlc3Q="),
        Reply("334 UGFzc3dvcmQ6"), Expect("czNjcmV0"), Reply("535 5.7.8 no")},
       "535 5.7.8 no"},
  };
  for (const auto& c : cases) {
    ScriptedSmtpServer server(Join({Greeting(),
                                    Ehlo({"AUTH LOGIN"}),
                                    c.login,
                                    {Expect("*"), Reply("501 5.7.0 cancelled")},
                                    Quit()}));
    FixedLogin auth;
    Error err = Send(server, auth);
    auto t = server.Finish();
    EXPECT_EQ(c.error, err.Text()) << c.name;
    EXPECT_TRUE(t.completed) << c.name << ": " << t.mismatch;
    // After a failed login no mail may be started.
    EXPECT_FALSE(Got(t, "MAIL FROM:<user@blog.test>")) << c.name;
  }
}

TEST(SmtpConversation, EndlessChallengesEndTheLogin) {
  std::vector<ScriptStep> script = Join({Greeting(), Ehlo({"AUTH LOGIN"}), {Expect("AUTH LOGIN")}});
  // Ten challenges are answered as usual, although the prompt is the same each time.
  for (int i = 0; i < 10; ++i) {
    script.push_back(Reply("334 VXNlcm5hbWU6"));
    script.push_back(Expect("dXNlckBibG9nLnRlc3Q="));
  }
  // The eleventh is over the limit: the client cancels with "*" instead of answering, so a server
  // that keeps asking cannot hold it for ever.
  script.push_back(Reply("334 VXNlcm5hbWU6"));
  script.push_back(Expect("*"));
  ScriptedSmtpServer server(script);
  FixedLogin auth;
  Error err = Send(server, auth);
  auto t = server.Finish();
  EXPECT_EQ("smtp: too many login challenges", err.Text());
  EXPECT_TRUE(t.completed) << t.mismatch;
}

// Start fails before an AUTH command is sent, so there is no exchange to cancel and QUIT follows
// EHLO directly.
TEST(SmtpConversation, RefusedStartQuitsWithoutAuth) {
  ScriptedSmtpServer server(Join({Greeting(), Ehlo({"AUTH LOGIN"}), Quit()}));
  FixedLogin auth;
  auth.refuse = true;
  Error err = Send(server, auth);
  auto t = server.Finish();
  EXPECT_EQ("no login here", err.Text());
  EXPECT_TRUE(t.completed) << t.mismatch;
  EXPECT_EQ(2u, t.received.size());  // EHLO and QUIT
}

TEST(SmtpConversation, LineBreakInAddressFailsBeforeConnecting) {
  // A line break would end the command early and make the rest of the address a command of its
  // own, as the RCPT in the first pair shows. CR and LF are refused alone as well as together, in
  // the sender and in the recipient.
  for (auto [from, to] : {std::pair{"user@blog.test", "admin@blog.test\r\nRCPT TO:<x@y>"},
                          std::pair{"user@blog.test\n", "admin@blog.test"},
                          std::pair{"user@blog.test", "admin\r@blog.test"}}) {
    ScriptedSmtpServer server(Greeting());
    FixedLogin auth;
    Error err = SendMail(server.Address(), auth, from, to, kMessage, kShort);
    EXPECT_EQ("smtp: A line must not contain CR or LF", err.Text());
    // No connection at all was made, so the addresses are checked before connecting.
    EXPECT_EQ(0, server.Finish().connections);
  }
}

TEST(SmtpConversation, SilentServerHitsTheTimeLimitOfTheStep) {
  struct Case {
    std::string name;
    std::vector<ScriptStep> script;
    std::string error;
  };
  // Each script simply ends where the server falls silent; it has no Close step, so the client
  // sees a connection that stays open without an answer. The error names the reply that was being
  // waited for.
  const Case cases[] = {
      {"greeting", {}, "smtp: timed out waiting for the greeting"},
      {"ehlo",
       {Reply("220 hi"), Expect("EHLO localhost")},
       "smtp: timed out waiting for the reply to EHLO"},
      // Half a reply and then nothing: the limit holds for the whole reply.
      {"half reply",
       {Reply("220 hi"), Expect("EHLO localhost"), Raw("250-test\r\n250-AUTH")},
       "smtp: timed out waiting for the reply to EHLO"},
      {"end of data",
       Join({Greeting(),
             Ehlo({"AUTH LOGIN"}),
             Login(),
             Envelope("MAIL FROM:<user@blog.test>"),
             {Expect("DATA"), Reply("354 go")}}),
       "smtp: timed out waiting for the reply to the end of the data"},
  };
  for (const auto& c : cases) {
    ScriptedSmtpServer server(c.script);
    FixedLogin auth;
    // A steady clock, so that a change of the system time cannot upset the measurement.
    auto started = std::chrono::steady_clock::now();
    Error err = Send(server, auth);
    auto took = std::chrono::steady_clock::now() - started;
    auto t = server.Finish();
    EXPECT_EQ(c.error, err.Text()) << c.name;
    // Far below the ten-second default: the given limit is the one that counts.
    EXPECT_LT(took, 8s) << c.name;
    EXPECT_EQ(1, t.connections);
  }
}

TEST(SmtpConversation, ServerClosingMidConversation) {
  struct Case {
    std::string name;
    std::vector<ScriptStep> script;
    std::string error;
  };
  // Unlike the silent cases, these scripts close the connection, and the client must report that
  // rather than a timeout. A reply cut off after its first line counts as one that never came, so
  // "mid reply" gives the same error as "before greeting".
  const Case cases[] = {
      {"before greeting",
       {Close()},
       "smtp: connection closed by the server while waiting for the greeting"},
      {"after rcpt",
       Join({Greeting(),
             Ehlo({"AUTH LOGIN"}),
             Login(),
             {Expect("MAIL FROM:<user@blog.test>"), Reply("250 ok"),
              Expect("RCPT TO:<admin@blog.test>"), Close()}}),
       "smtp: connection closed by the server while waiting for the reply to RCPT"},
      {"mid reply",
       {Raw("220-first line\r\n"), Close()},
       "smtp: connection closed by the server while waiting for the greeting"},
      {"during login", Join({Greeting(), Ehlo({"AUTH LOGIN"}), {Expect("AUTH LOGIN"), Close()}}),
       "smtp: connection closed by the server while waiting for the reply to AUTH"},
      // No HELO on a connection that is gone.
      {"after ehlo",
       {Reply("220 hi"), Expect("EHLO localhost"), Close()},
       "smtp: connection closed by the server while waiting for the reply to EHLO"},
  };
  for (const auto& c : cases) {
    ScriptedSmtpServer server(c.script);
    FixedLogin auth;
    Error err = Send(server, auth);
    auto t = server.Finish();
    EXPECT_EQ(c.error, err.Text()) << c.name;
    EXPECT_TRUE(t.completed) << c.name << ": " << t.mismatch;
  }
}

TEST(SmtpConversation, UnreachableOrInvalidAddress) {
  int port = 0;
  {
    // Used only to get a port number that was free a moment ago; the server is gone at the end of
    // the block, and connecting to its port is then refused.
    ScriptedSmtpServer gone({});
    port = gone.Port();
  }  // nothing listens there any more
  FixedLogin auth;
  Error refused =
      SendMail("127.0.0.1:" + std::to_string(port), auth, "a@b", "c@d", kMessage, kShort);
  // Only the start is compared, as the reason after it comes from the system.
  EXPECT_TRUE(
      refused.Text().starts_with("smtp: connecting to 127.0.0.1:" + std::to_string(port) + ": "))
      << refused.Text();
  // In turn: no port, an IPv6 address without brackets, an empty port and a bracket that is not
  // closed. Each must be refused with the address quoted as it was given.
  for (std::string address : {"127.0.0.1", "::1:25", "127.0.0.1:", "[::1"}) {
    EXPECT_EQ("smtp: invalid server address \"" + address + "\"",
              SendMail(address, auth, "a@b", "c@d", kMessage, kShort).Text());
  }
}

// A socket that owns its descriptor.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    // A failed socket call gives -1, which must not be closed.
    if (fd >= 0) close(fd);
  }
};

TEST(SmtpConversation, ConnectingHasItsOwnTimeLimit) {
  // A listener that never accepts, with its one-place queue taken: further connection attempts
  // get no answer at all.
  Fd listener(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still zero, so the system picks a free one.
  ASSERT_EQ(0, bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ASSERT_EQ(0, listen(listener.fd, 0));
  // Reads the chosen port back into addr; both the connect below and the address text depend on
  // it.
  ASSERT_EQ(0, getsockname(listener.fd, reinterpret_cast<sockaddr*>(&addr), &len));
  Fd queued(socket(AF_INET, SOCK_STREAM, 0));
  // Succeeds although nobody accepts, because the system completes the handshake itself and puts
  // the connection in the queue.
  ASSERT_EQ(0, connect(queued.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));

  std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  FixedLogin auth;
  Error err = SendMail(address, auth, "a@b", "c@d", kMessage, {300ms, 1s});
  // The error must name connecting: had the connection come about, the client would be waiting for
  // the greeting instead.
  EXPECT_EQ("smtp: timed out connecting to " + address, err.Text());
}

}  // namespace
}  // namespace platform::smtp
