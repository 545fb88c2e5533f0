/*
 * Turns what was read from a connection into a response and writes its head. The three Answer
 * functions cover a complete request, a request known only by its head, and a refused one; each
 * runs the App and records whether to close and whether the method was HEAD. ResponseHead then
 * builds the status line and fields, and SendsBody tells whether the body follows.
 */
#include "internal/platform/http/answer.hpp"

#include <boost/beast/http/status.hpp>
#include <charconv>

#include "internal/platform/http/http_date.hpp"

namespace platform::http {

namespace bhttp = boost::beast::http;

namespace {

bool HasBody(int status) { return status >= 200 && status != 204 && status != 304; }

// Fields a handler may not set itself. ResponseHead writes Content-Length, Date and Connection on
// its own, so passing these on could give duplicates or contradict the real length; the others are
// dropped.
bool Framing(std::string_view name) {
  return EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding") ||
         EqualsIgnoreCase(name, "Connection") || EqualsIgnoreCase(name, "Keep-Alive") ||
         EqualsIgnoreCase(name, "Date") || EqualsIgnoreCase(name, "Server");
}

bool Clean(std::string_view s) {
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

// A field that would break the response's framing (CR, LF or NUL) is never written.
bool Writable(std::string_view name, std::string_view value) {
  return !name.empty() && Clean(name) && Clean(value);
}

void AddNumber(std::string& head, std::uint64_t n) {
  // The largest 64-bit number has 20 digits, and to_chars adds no terminator, so the buffer always
  // suffices.
  char digits[20];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  head.append(digits, end);
}

void AddField(std::string& head, std::string_view name, std::string_view value) {
  head += name;
  head += ": ";
  head += value;
  head += "\r\n";
}

void AddStatusLine(std::string& head, int status) {
  std::string_view reason =
      bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(status)));
  // Beast names a status it does not know with a text in angle brackets; 299 is written as
  // "HTTP/1.1 299 Unknown".
  if (reason.starts_with('<')) reason = "Unknown";
  head += "HTTP/1.1 ";
  AddNumber(head, static_cast<std::uint64_t>(status));
  head += ' ';
  head += reason;
  head += "\r\n";
}

void AddBodyFields(std::string& head, const Response& res) {
  if (!HasBody(res.Status())) return;
  if (res.ContentLength() > 0 && !res.HeaderList().Has("Content-Type")) {
    AddField(head, "Content-Type", kTextPlain);
  }
  // Written for an empty body too, since on an open connection the client needs it to find the
  // end. An answer to HEAD states the length although SendsBody is false.
  head += "Content-Length: ";
  AddNumber(head, res.ContentLength());
  head += "\r\n";
}

}  // namespace

bool Answer::SendsBody() const { return !headOnly && HasBody(response.Status()); }

Answer AnswerRequest(const App& app, const ReadRequest& read) {
  Answer answer;
  answer.close = !read.keepAlive;
  // HTTP/1.1 keeps connections open by default, so only a 1.0 client has to be told.
  answer.keepAliveHeader = read.http10 && read.keepAlive;
  answer.headOnly = read.request.method == "HEAD";
  answer.response = app.Serve(read.request);
  return answer;
}

Answer AnswerWithoutBody(const App& app, const Request& head) {
  ReadRequest read;
  read.request = head;
  // The connection has to close: bytes of a body that was not read would otherwise be taken for
  // the next request.
  read.keepAlive = false;
  return AnswerRequest(app, read);
}

Answer AnswerRefusal(const App& app, const Refusal& refusal) {
  Answer answer;
  // After a request that could not be read, the start of the next one is unknown, so the
  // connection is not reused.
  answer.close = true;
  answer.headOnly = refusal.head;
  answer.response =
      app.ServeUnreadable(refusal.partial, platform::Error::Status(refusal.status, refusal.text));
  return answer;
}

std::string ResponseHead(const Answer& answer) {
  const Response& res = answer.response;
  std::string head;
  head.reserve(256);
  AddStatusLine(head, res.Status());
  for (const auto& [name, value] : res.HeaderList().Fields()) {
    // A field that cannot be written is left out silently and the rest of the response still goes
    // out.
    if (!Framing(name) && Writable(name, value)) AddField(head, name, value);
  }
  AddField(head, "Date", CurrentHttpDate());
  AddBodyFields(head, res);
  if (answer.close) {
    AddField(head, "Connection", "close");
  } else if (answer.keepAliveHeader) {
    AddField(head, "Connection", "keep-alive");
  }
  // The empty line ends the head; the body, if any, must follow directly.
  head += "\r\n";
  return head;
}

}  // namespace platform::http
