#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "internal/platform/http/request.hpp"

namespace boost::system {
class error_code;
}

namespace platform::http {

// A request read whole, with what its head says about the connection.
struct ReadRequest {
  Request request;
  bool keepAlive = false;
  bool http10 = false;  // an HTTP/1.0 request (keep-alive must then be said in the answer)
};

// A request that cannot be read: answered with `status` through the error handler, then the
// connection closes.
struct Refusal {
  int status = 400;
  std::string text;
  Request partial;    // what was read of the request: its head once complete, else nothing
  bool head = false;  // it was a HEAD request, so the answer goes without its body
};

// Reads the requests of one connection from its bytes, in order, and knows nothing of
// sockets: bytes go in through Space()/Commit() (or Feed()), the end of the input through
// EndOfInput() or InputFailed(), and Advance() says what the bytes so far make.
//
// Driving it without a socket (ServeBytes in serve_bytes.hpp does exactly this):
//   RequestReader reader;
//   reader.Feed(bytes);
//   reader.EndOfInput();
//   for (;;) switch (reader.Advance()) {
//     case Step::kRequest: answer reader.TakeRequest(); continue;
//     case Step::kRefused: answer reader.TakeRefusal(); return;
//     case Step::kHead: continue;           // a body follows its head
//     case Step::kNeedMore: case Step::kEnded: return;
//   }
class RequestReader {
 public:
  enum class Step {
    kNeedMore,  // the bytes so far end inside a request (or there are none): read more
    kHead,      // a head is complete and its body is still to come: Head() shows it
    kRequest,   // a request is complete: TakeRequest()
    kRefused,   // the request cannot be read: TakeRefusal(); nothing more is read
    kEnded,     // the input ended between requests: nothing to answer
  };

  RequestReader();
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  // Room for the next bytes from the client (small at first, growing with use), and how many
  // of them landed there.
  std::span<char> Space();
  void Commit(std::size_t n);
  // Space() and Commit() for bytes at hand.
  void Feed(std::string_view bytes);
  // The client ended its side cleanly.
  void EndOfInput();
  // The connection failed (reset, or another error than a clean end).
  void InputFailed();

  Step Advance();

  // The remote address that every request read from here carries.
  void SetPeer(std::string peer) { peer_ = std::move(peer); }

  // Which requests may send a larger body than kBodyLimit, up to what, streamed into a
  // temporary file (Request::bodyFile) rather than held in memory; `largest` bounds them all.
  using LargeBodies = std::function<std::optional<std::uint64_t>(const Request& head)>;
  void SetLargeBodies(LargeBodies largeBodies, std::uint64_t largest);

  // After kHead: the request's method, target and header fields; the body is still empty.
  const Request& Head() const;
  // After kHead: the client waits for "100 Continue" before it sends the body.
  bool ExpectsContinue() const;
  // After kRequest; reading goes on with the next request.
  ReadRequest TakeRequest();
  // After kRefused.
  Refusal TakeRefusal();

  // Whether any byte of the next request has come.
  bool Started() const;
  // Between requests (before the first byte of the next has come): frees the read buffer, the
  // parser and what they read into, so that an idle connection holds none of them; Space()
  // makes them again.
  void Release();
  // Body bytes of the current request taken so far.
  std::uint64_t BodyBytes() const;

 private:
  struct Impl;

  Impl& Reading();
  Step ReadHead();
  Step ReadBody();
  Step AtEnd();
  Step Refuse(const boost::system::error_code& ec);
  Step Refuse(int status, std::string text);

  std::string peer_;
  LargeBodies largeBodies_;
  std::uint64_t largest_;
  std::unique_ptr<Impl> impl_;  // while a request is being read
  bool servedAny_ = false;
  bool ended_ = false;   // no more input will come
  bool failed_ = false;  // ... because the connection failed
};

}  // namespace platform::http
