#pragma once

#include <string>

#include "internal/platform/http/app.hpp"
#include "internal/platform/http/request_reader.hpp"
#include "internal/platform/http/response.hpp"

namespace platform::http {

// A response as it goes out on its connection.
struct Answer {
  Response response;
  bool close = false;            // the connection ends after it ("Connection: close")
  bool keepAliveHeader = false;  // "Connection: keep-alive", for an HTTP/1.0 client
  bool headOnly = false;         // the answer to HEAD: the body is left out

  bool SendsBody() const;
};

// The application's answer to a request read whole.
Answer AnswerRequest(const App& app, const ReadRequest& read);
// The answer to a request whose body is still to come, without reading it: for a request
// that a layer refuses from its head (App::RefusesByHead). The connection ends after it.
Answer AnswerWithoutBody(const App& app, const Request& head);
// The answer to a request that could not be read; the connection ends after it.
Answer AnswerRefusal(const App& app, const Refusal& refusal);

// The status line and header fields of an answer, ending with the blank line. The server
// writes Date, Content-Length and Connection itself (see Response).
std::string ResponseHead(const Answer& answer);

}  // namespace platform::http
