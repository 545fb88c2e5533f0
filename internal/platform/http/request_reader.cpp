#include "internal/platform/http/request_reader.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The file a large body is streamed into, open for writing while it comes.
class BodySink {
 public:
  static std::optional<BodySink> Create() {
    std::string path = (std::filesystem::temp_directory_path() / "blog-body-XXXXXX").string();
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto file = std::make_shared<BodyFile>();
    file->path = std::move(path);
    return BodySink(fd, std::move(file));
  }
  BodySink(BodySink&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), file_(std::move(other.file_)) {}
  BodySink& operator=(BodySink&&) = delete;
  ~BodySink() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  const std::shared_ptr<const BodyFile>& File() const { return file_; }

 private:
  BodySink(int fd, std::shared_ptr<const BodyFile> file) : fd_(fd), file_(std::move(file)) {}
  int fd_;
  std::shared_ptr<const BodyFile> file_;
};

struct RequestReader::Impl {
  beast::flat_buffer buffer;
  std::optional<Parser> parser;
  std::size_t headBytes = 0;
  Request head;
  Refusal refusal;
  std::uint64_t bodyLimit = kBodyLimit;  // of the request being read
  std::optional<BodySink> sink;          // for a large body
  std::uint64_t sunk = 0;                // bytes written to it

  // The parser's limit is the largest any request may have; each request's own is checked
  // on what it sends.
  Parser& Current(std::uint64_t largest) {
    if (!parser) {
      parser.emplace();
      parser->header_limit(kParserHeadLimit);
      parser->body_limit(largest);
      headBytes = 0;
      bodyLimit = kBodyLimit;
      sink.reset();
      sunk = 0;
    }
    return *parser;
  }
  Parser& Current() { return *parser; }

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

BodyFile::~BodyFile() {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

RequestReader::RequestReader() : largest_(kBodyLimit) {}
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

void RequestReader::SetLargeBodies(LargeBodies largeBodies, std::uint64_t largest) {
  largeBodies_ = std::move(largeBodies);
  largest_ = std::max(largest, kBodyLimit);
}

RequestReader::Step RequestReader::Advance() {
  Parser& p = Reading().Current(largest_);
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
  if (largeBodies_) {
    if (auto limit = largeBodies_(impl_->head)) impl_->bodyLimit = std::min(*limit, largest_);
  }
  if (p.content_length() && *p.content_length() > impl_->bodyLimit)
    return Refuse(413, "Request Entity Too Large");
  if (impl_->bodyLimit > kBodyLimit) {
    auto sink = BodySink::Create();
    if (!sink) return Refuse(500, "Internal Server Error");
    impl_->sink.emplace(std::move(*sink));
    impl_->head.bodyFile = impl_->sink->File();
  }
  if (p.is_done()) return Step::kRequest;
  return Step::kHead;
}

RequestReader::Step RequestReader::ReadBody() {
  beast::error_code ec = impl_->Parse(false);
  if (ec) return Refuse(ec);
  std::string& body = impl_->parser->get().body();
  if (impl_->sink) {
    impl_->sunk += body.size();
    if (!impl_->sink->Write(body)) return Refuse(500, "Internal Server Error");
    body.clear();
  }
  if (BodyBytes() > impl_->bodyLimit) return Refuse(413, "Request Entity Too Large");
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
  impl_->sink.reset();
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
  return impl_->sunk + impl_->parser->get().body().size();
}

}  // namespace platform::http
