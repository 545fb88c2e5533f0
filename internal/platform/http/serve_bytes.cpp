/*
 * Runs one connection's worth of bytes through the request reader and the application, and
 * collects the answers in order in one string. The loop goes on until an answer closes the
 * connection, a request is refused, or the input runs out.
 */
#include "internal/platform/http/serve_bytes.hpp"

#include "internal/platform/http/answer.hpp"

namespace platform::http {

namespace {

void Append(std::string& out, const Answer& answer) {
  out += ResponseHead(answer);
  if (!answer.SendsBody()) return;
  const Response& res = answer.response;
  if (!res.File()) {
    out += res.Body();
    return;
  }
  std::string body(static_cast<std::size_t>(res.File()->Size()), '\0');
  auto n = res.File()->ReadAt(0, body.data(), body.size());
  // Cuts the buffer to the bytes read, or to nothing when the read failed.
  body.resize(n ? *n : 0);
  out += body;
}

}  // namespace

std::string ServeBytes(const App& app, std::string_view input) {
  RequestReader reader;
  reader.Feed(input);
  reader.EndOfInput();
  std::string out;
  for (;;) {
    switch (reader.Advance()) {
      case RequestReader::Step::kHead:
        // A request refused on its head alone is answered before its body is read, which ends the
        // connection.
        if (!app.RefusesByHead(reader.Head())) continue;
        Append(out, AnswerWithoutBody(app, reader.Head()));
        return out;
      case RequestReader::Step::kRequest: {
        Answer answer = AnswerRequest(app, reader.TakeRequest());
        Append(out, answer);
        if (answer.close) return out;
        continue;
      }
      case RequestReader::Step::kRefused:
        Append(out, AnswerRefusal(app, reader.TakeRefusal()));
        return out;
      case RequestReader::Step::kNeedMore:
      case RequestReader::Step::kEnded:
        return out;
    }
  }
}

}  // namespace platform::http
