#include "internal/platform/http/request_reader.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstring>
#include <optional>

#include "internal/platform/http/framing.hpp"
#include "internal/platform/http/limits.hpp"

namespace platform::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

// The parser's own limit is loose about what it counts, so it only stops runaway heads; the
// exact limit is checked on the size of the head it consumed.
constexpr std::size_t kParserHeadLimit = 2 * kHeadLimit;
constexpr std::size_t kMostPerRead = 64 * 1024;

using Parser = bhttp::request_parser<bhttp::string_body>;

// The parser of Boost 1.81 asserts (so debug builds abort) when the last chunk's line "0\r\n"
// is followed by one more byte and then parsed again, while release builds read that case
// correctly. A chunked body always ends with at least these five bytes unread ("0\r\n\r\n"),
// so a shorter tail of a chunked body waits for more input before it is parsed.
constexpr std::size_t kShortestChunkedEnd = 5;

Request ToRequest(const bhttp::request<bhttp::string_body>& msg) {
  Request req;
  req.method = std::string(msg.method_string());
  req.target = OriginForm(msg.target());
  for (const auto& field : msg) req.headers.Add(field.name_string(), field.value());
  return req;
}

}  // namespace

struct RequestReader::Impl {
  beast::flat_buffer buffer;
  std::optional<Parser> parser;
  std::size_t headBytes = 0;
  Request head;
  Refusal refusal;

  Parser& Current() {
    if (!parser) {
      parser.emplace();
      parser->header_limit(kParserHeadLimit);
      parser->body_limit(kBodyLimit);
      headBytes = 0;
    }
    return *parser;
  }

  // Feeds the buffered bytes to the parser until it wants more, is done with what it reads
  // now (`untilHead`: the head), or fails.
  beast::error_code Parse(bool untilHead) {
    Parser& p = Current();
    while (buffer.size() > 0 && !(untilHead ? p.is_header_done() : p.is_done())) {
      beast::error_code ec;
      bool inHead = !p.is_header_done();
      if (!inHead && p.chunked() && buffer.size() < kShortestChunkedEnd) break;
      std::size_t n = p.put(buffer.data(), ec);
      buffer.consume(n);
      if (inHead) headBytes += n;
      if (ec == bhttp::error::need_more) break;
      if (ec) return ec;
      if (n == 0) break;
    }
    return {};
  }

  // The method of a request that could not be read: the parser's once it took the request
  // line, else the first word of the input, which the parser leaves unconsumed until then.
  std::string_view UnreadMethod() {
    std::string_view method = Current().get().method_string();
    if (!method.empty()) return method;
    auto data = buffer.cdata();
    std::string_view input(static_cast<const char*>(data.data()), data.size());
    return input.substr(0, input.find(' '));
  }
};

RequestReader::RequestReader() = default;
RequestReader::~RequestReader() = default;

RequestReader::Impl& RequestReader::Reading() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  return *impl_;
}

std::span<char> RequestReader::Space() {
  beast::flat_buffer& buffer = Reading().buffer;
  auto space = buffer.prepare(beast::read_size(buffer, kMostPerRead));
  return {static_cast<char*>(space.data()), space.size()};
}

void RequestReader::Commit(std::size_t n) { Reading().buffer.commit(n); }

void RequestReader::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  beast::flat_buffer& buffer = Reading().buffer;
  auto space = buffer.prepare(bytes.size());
  std::memcpy(space.data(), bytes.data(), bytes.size());
  buffer.commit(bytes.size());
}

void RequestReader::EndOfInput() { ended_ = true; }

void RequestReader::InputFailed() {
  ended_ = true;
  failed_ = true;
}

RequestReader::Step RequestReader::Advance() {
  Parser& p = Reading().Current();
  if (!p.is_header_done()) return ReadHead();
  return ReadBody();
}

RequestReader::Step RequestReader::ReadHead() {
  Parser& p = *impl_->parser;
  beast::error_code ec = impl_->Parse(true);
  if (!ec && p.is_header_done() && impl_->headBytes > kHeadLimit) ec = bhttp::error::header_limit;
  if (ec) return Refuse(ec);
  if (!p.is_header_done()) return AtEnd();
  impl_->head = ToRequest(p.get());
  impl_->head.peer = peer_;
  if (!SoundFraming(impl_->head.headers, p.get().version() >= 11)) {
    return Refuse(400, "Bad Request");
  }
  if (p.is_done()) return Step::kRequest;
  return Step::kHead;
}

RequestReader::Step RequestReader::ReadBody() {
  beast::error_code ec = impl_->Parse(false);
  if (ec) return Refuse(ec);
  if (impl_->parser->is_done()) return Step::kRequest;
  return AtEnd();
}

// Nothing more to parse in the buffer: wait for bytes, or see how the input ended.
RequestReader::Step RequestReader::AtEnd() {
  if (!ended_) return Step::kNeedMore;
  Parser& p = *impl_->parser;
  bool midRequest = p.got_some() || impl_->buffer.size() > 0;
  if (failed_) {
    // A connection that fails is answered only while it has not been served yet.
    if (servedAny_) return Step::kEnded;
    return Refuse(400, "Bad Request");
  }
  if (!midRequest) return Step::kEnded;
  return Refuse(400, "Bad Request");
}

RequestReader::Step RequestReader::Refuse(const boost::system::error_code& ec) {
  if (ec == bhttp::error::header_limit) return Refuse(431, "Request Header Fields Too Large");
  if (ec == bhttp::error::body_limit) return Refuse(413, "Request Entity Too Large");
  return Refuse(400, "Bad Request");
}

RequestReader::Step RequestReader::Refuse(int status, std::string text) {
  Refusal& refusal = impl_->refusal;
  refusal = Refusal();
  refusal.status = status;
  refusal.text = std::move(text);
  Parser& p = *impl_->parser;
  if (p.is_header_done()) refusal.partial = ToRequest(p.get());
  refusal.partial.peer = peer_;
  refusal.head = impl_->UnreadMethod() == "HEAD";
  ended_ = true;
  return Step::kRefused;
}

bool RequestReader::ExpectsContinue() const {
  return EqualsIgnoreCase(impl_->parser->get()[bhttp::field::expect], "100-continue");
}

ReadRequest RequestReader::TakeRequest() {
  auto msg = impl_->parser->release();
  impl_->parser.reset();
  servedAny_ = true;
  ReadRequest read;
  read.request = std::move(impl_->head);
  read.request.body = std::move(msg.body());
  read.keepAlive = msg.keep_alive();
  read.http10 = msg.version() < 11;
  return read;
}

Refusal RequestReader::TakeRefusal() { return std::move(impl_->refusal); }

const Request& RequestReader::Head() const { return impl_->head; }

bool RequestReader::Started() const {
  return impl_ && (impl_->buffer.size() > 0 || (impl_->parser && impl_->parser->got_some()));
}

void RequestReader::Release() {
  if (!Started()) impl_.reset();
}

std::uint64_t RequestReader::BodyBytes() const {
  if (!impl_ || !impl_->parser || !impl_->parser->is_header_done()) return 0;
  return impl_->parser->get().body().size();
}

}  // namespace platform::http
