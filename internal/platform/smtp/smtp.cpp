/*
 * Delivers a message over one SMTP conversation. SendMail checks the addresses, splits the server
 * address, connects, and hands the transport to a Conversation, whose Run goes through the
 * dialogue in protocol order: greeting, EHLO or HELO, STARTTLS and login where they apply, then
 * MAIL, RCPT, DATA and QUIT. Commands go through Command, which writes one line and reads its
 * reply through Read. An Error that tests true is a failure, a default one success, and Run stops
 * at the first step that returns a failure.
 */
#include "internal/platform/smtp/smtp.hpp"

#include <map>

#include "internal/platform/smtp/transport.hpp"
#include "internal/platform/smtp/wire.hpp"
#include "internal/platform/text/base64.hpp"

namespace platform::smtp {
namespace {

// Far above what servers send (RFC 5321 allows 512 octets a line); they only stop a server
// that streams without end from filling the memory.
constexpr std::size_t kMaxReplyLine = 64 * 1024;
constexpr std::size_t kMaxReplyLines = 1000;
// A LOGIN needs two challenges; a server that keeps asking must not keep the client forever.
constexpr int kMaxChallenges = 10;

struct Reply {
  int code = 0;
  std::string text;
};

using Extensions = std::map<std::string, std::string, std::less<>>;

Error CodeError(const Reply& reply) { return Error(std::to_string(reply.code) + " " + reply.text); }

Error IoError(const IoFailure& failure, std::string_view activity) {
  std::string a(activity);
  switch (failure.kind) {
    case IoFailure::Kind::kTimeout:
      return Error("smtp: timed out " + a);
    case IoFailure::Kind::kClosedByPeer:
      return Error("smtp: connection closed by the server while " + a);
    case IoFailure::Kind::kOther:
      break;
  }
  return Error("smtp: " + a + ": " + failure.text);
}

// "ddd", "ddd text" or, for all lines but the last, "ddd-text".
std::optional<int> ReplyCode(std::string_view line) {
  if (line.size() < 3) return std::nullopt;
  int code = 0;
  for (char c : line.substr(0, 3)) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  // A fourth character must be a blank or a hyphen, so "2500" is refused rather than read as 250.
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return std::nullopt;
  return code;
}

// The text is an EHLO reply as Read joined it. Its first line is the server's own greeting, so the
// loop starts after the first line feed: "mx hi\nSIZE 100\nAUTH PLAIN LOGIN" gives SIZE with "100"
// and AUTH with "PLAIN LOGIN". A keyword without a parameter gets an empty one, and the first of
// two equal keywords stays.
Extensions ParseExtensions(std::string_view text) {
  Extensions extensions;
  auto eol = text.find('\n');
  while (eol != std::string_view::npos) {
    text.remove_prefix(eol + 1);
    eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    auto blank = line.find(' ');
    std::string_view param = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    extensions.emplace(line.substr(0, blank), param);
  }
  return extensions;
}

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    auto blank = text.find(' ');
    // A blank at the front means an empty word, which is dropped, so runs of blanks count as one.
    if (blank != 0) words.emplace_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return words;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

struct HostPort {
  std::string host;
  std::string port;
};

Result<HostPort> SplitAddress(std::string_view address) {
  auto invalid = [&] {
    return Fail(Error("smtp: invalid server address \"" + std::string(address) + "\""));
  };
  // The last colon splits off the port, since an IPv6 host has colons of its own: "[::1]:25" gives
  // "::1" and "25", while "::1:25" fails because its host part is not in brackets.
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return invalid();
  std::string_view host = address.substr(0, colon);
  std::string_view port = address.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    return invalid();
  }
  if (port.empty()) return invalid();
  return HostPort{std::string(host), std::string(port)};
}

class Conversation {
 public:
  Conversation(Transport transport, const Limits& limits)
      : transport_(std::move(transport)), limits_(limits) {}

  Error Run(const std::string& host, Auth& auth, std::string_view from, std::string_view to,
            std::string_view message) {
    auto greeting = Read("waiting for the greeting");
    if (!greeting) return greeting.error();
    if (greeting->code != 220) return CodeError(*greeting);

    auto hello = Hello();
    if (!hello) return hello.error();
    std::optional<Extensions> extensions = std::move(*hello);
    if (extensions) {
      if (extensions->contains("STARTTLS")) {
        if (Error e = StartTls(host, *extensions)) return e;
      }
      // Looked up only after StartTls, which replaces the map with what the server offers under
      // TLS.
      auto mechanisms = extensions->find("AUTH");
      if (mechanisms == extensions->end()) return Error("smtp: server doesn't support AUTH");
      ServerInfo server{host, transport_.IsTls(), SplitBlanks(mechanisms->second)};
      if (Error e = Authenticate(auth, server)) return e;
    }

    std::string mail = "MAIL FROM:<" + std::string(from) + ">";
    if (extensions && extensions->contains("8BITMIME")) mail += " BODY=8BITMIME";
    if (extensions && extensions->contains("SMTPUTF8")) mail += " SMTPUTF8";
    if (Error e = Expect(mail, "MAIL", 250)) return e;

    auto rcpt = Command("RCPT TO:<" + std::string(to) + ">", "RCPT");
    if (!rcpt) return rcpt.error();
    // Any code from 250 to 259 passes, such as 251, by which a server says it will forward the
    // message.
    if (rcpt->code < 250 || rcpt->code > 259) return CodeError(*rcpt);

    if (Error e = Expect("DATA", "DATA", 354)) return e;
    if (auto sent = transport_.Write(ToWireForm(message), Deadline()); !sent) {
      return IoError(sent.error(), "sending the message");
    }
    // The wire form already ends with the closing "." line, so the reply is read directly and not
    // through Command.
    auto accepted = Read("waiting for the reply to the end of the data");
    if (!accepted) return accepted.error();
    if (accepted->code != 250) return CodeError(*accepted);

    return Expect("QUIT", "QUIT", 221);
  }

 private:
  Clock::time_point Deadline() const { return Clock::now() + limits_.reply; }

  // One reply, its lines joined by line feeds; all of it within one reply time limit.
  Result<Reply> Read(std::string_view activity) {
    auto deadline = Deadline();
    Reply reply;
    for (std::size_t n = 0; n < kMaxReplyLines; ++n) {
      auto line = transport_.ReadLine(deadline, kMaxReplyLine);
      if (!line) return Fail(IoError(line.error(), activity));
      auto code = ReplyCode(*line);
      if (!code || (n > 0 && *code != reply.code)) {
        return Fail(Error("smtp: malformed server reply: " + *line));
      }
      reply.code = *code;
      if (n > 0) reply.text += '\n';
      if (line->size() > 4) reply.text += line->substr(4);
      // A bare code or a blank after it marks the last line: "250-mx" then "250 SIZE 9" give code
      // 250 and text "mx\nSIZE 9".
      if (line->size() == 3 || (*line)[3] == ' ') return reply;
    }
    return Fail(Error("smtp: server reply has too many lines"));
  }

  Result<Reply> Command(std::string_view line, std::string_view name) {
    std::string wire = std::string(line) + "\r\n";
    if (auto sent = transport_.Write(wire, Deadline()); !sent) {
      return Fail(IoError(sent.error(), "sending " + std::string(name)));
    }
    return Read("waiting for the reply to " + std::string(name));
  }

  Error Expect(std::string_view line, std::string_view name, int code) {
    auto reply = Command(line, name);
    if (!reply) return reply.error();
    return reply->code == code ? Error() : CodeError(*reply);
  }

  // EHLO, or HELO when the server will not take EHLO. Empty extensions mean the HELO form:
  // no STARTTLS, no login and no MAIL parameters.
  Result<std::optional<Extensions>> Hello() {
    auto ehlo = Command("EHLO localhost", "EHLO");
    if (ehlo && ehlo->code == 250) return ParseExtensions(ehlo->text);
    // A broken connection or a silent server gets no second greeting.
    if (!transport_.IsOpen()) return Fail(ehlo.error());
    // Reached when the server refused EHLO or sent a reply that could not be parsed, with the
    // connection still open.
    if (Error e = Expect("HELO localhost", "HELO", 250)) return Fail(e);
    return std::optional<Extensions>();
  }

  Error StartTls(const std::string& host, Extensions& extensions) {
    if (Error e = Expect("STARTTLS", "STARTTLS", 220)) return e;
    if (auto secured = transport_.StartTls(host, Deadline()); !secured) {
      return IoError(secured.error(), "in the TLS handshake");
    }
    // What was announced before the handshake was unprotected, and a server may offer other
    // mechanisms under TLS, so the extensions are asked for again.
    auto ehlo = Command("EHLO localhost", "EHLO");
    if (!ehlo) return ehlo.error();
    if (ehlo->code != 250) return CodeError(*ehlo);
    extensions = ParseExtensions(ehlo->text);
    return {};
  }

  // Runs the login as a loop over replies: a 334 is decoded, given to auth.Next and answered, and
  // 235 ends in success once auth agrees. A reply that could not be read returns at once; the
  // other outcomes set failure and fall through to the cancelling code at the end. With a limit of
  // 10, rounds 0 to 9 are answered and an eleventh challenge fails.
  Error Authenticate(Auth& auth, const ServerInfo& server) {
    auto start = auth.Start(server);
    if (!start) {
      // No AUTH command has been sent yet, so there is no exchange to cancel with "*".
      Quit();
      return start.error();
    }
    std::string line = "AUTH " + start->mechanism;
    if (start->initial_response) {
      // An empty response is written as "=", so that the server can tell it from no initial
      // response at all.
      line +=
          " " + (start->initial_response->empty() ? std::string("=")
                                                  : text::Base64Encode(*start->initial_response));
    }
    auto reply = Command(line, "AUTH");
    for (int round = 0;; ++round) {
      if (!reply) return reply.error();
      Error failure;
      if (reply->code == 334 && round < kMaxChallenges) {
        auto challenge = text::Base64Decode(reply->text);
        auto answer = challenge ? auth.Next(*challenge, true)
                                : Fail(Error("smtp: server challenge is not valid Base64"));
        if (answer) {
          reply = Command(text::Base64Encode(answer->value_or("")), "the login answer");
          continue;
        }
        failure = answer.error();
      } else if (reply->code == 235) {
        // The authenticator has the last word even after the server accepts, so a mechanism can
        // check the server's final text.
        auto last = auth.Next(reply->text, false);
        if (last) return {};
        failure = last.error();
      } else if (reply->code == 334) {
        failure = Error("smtp: too many login challenges");
      } else {
        failure = CodeError(*reply);
      }
      // Cancels the login; the reply to "*" tells nothing the failure does not.
      if (transport_.IsOpen()) (void)Command("*", "*");
      Quit();
      return failure;
    }
  }

  // Says goodbye after a failure; its reply no longer matters.
  void Quit() {
    if (transport_.IsOpen()) (void)Command("QUIT", "QUIT");
  }

  Transport transport_;
  Limits limits_;
};

}  // namespace

Error SendMail(std::string_view address, Auth& auth, std::string_view from, std::string_view to,
               std::string_view message, const Limits& limits) {
  // A line break in an address would end the MAIL or RCPT line early and turn the rest into a
  // command of its own.
  if (HasLineBreak(from) || HasLineBreak(to)) {
    return Error("smtp: A line must not contain CR or LF");
  }
  auto server = SplitAddress(address);
  if (!server) return server.error();
  auto transport = Transport::Connect(server->host, server->port, Clock::now() + limits.connect);
  if (!transport) {
    return IoError(transport.error(), "connecting to " + std::string(address));
  }
  // The temporary Conversation owns the transport and is destroyed at the end of this statement,
  // which closes the connection whether Run succeeded or not.
  return Conversation(std::move(*transport), limits).Run(server->host, auth, from, to, message);
}

}  // namespace platform::smtp
