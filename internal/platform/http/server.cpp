#include "internal/platform/http/server.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "internal/platform/http/app.hpp"
#include "internal/platform/http/http_date.hpp"
#include "internal/platform/http/loop_threads.hpp"

namespace platform::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kHeadLimit = 4096;
// The parser's own limit is loose about what it counts, so it only stops runaway heads; the
// exact limit is checked on the size of the head it consumed.
constexpr std::size_t kParserHeadLimit = 2 * kHeadLimit;
constexpr std::uint64_t kBodyLimit = 4'194'304;
constexpr std::size_t kFileChunk = 64 * 1024;
// After an answer that ends a connection, what the client still sends is read and dropped for
// a short while, so that closing does not reset the connection before the answer is read.
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);

bool HasBody(int status) { return status >= 200 && status != 204 && status != 304; }

bool Framing(std::string_view name) {
  return EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding") ||
         EqualsIgnoreCase(name, "Connection") || EqualsIgnoreCase(name, "Keep-Alive") ||
         EqualsIgnoreCase(name, "Date") || EqualsIgnoreCase(name, "Server");
}

// A field that would break the response's framing (CR, LF or NUL) is never written.
bool Writable(std::string_view name, std::string_view value) {
  constexpr std::string_view kBreaking("\r\n\0", 3);
  auto clean = [&](std::string_view s) { return s.find_first_of(kBreaking) == s.npos; };
  return !name.empty() && clean(name) && clean(value);
}

std::string Head(const Response& res, bool close, bool keepAliveHeader) {
  int status = res.Status();
  std::string_view reason =
      bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(status)));
  if (reason.starts_with('<')) reason = "Unknown";
  std::string head;
  head.reserve(256);
  head += "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  head += reason;
  head += "\r\n";
  for (const auto& [name, value] : res.HeaderList().Fields()) {
    if (Framing(name) || !Writable(name, value)) continue;
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  head += "Date: ";
  head += CurrentHttpDate();
  head += "\r\n";
  if (HasBody(status)) {
    if (res.ContentLength() > 0 && !res.HeaderList().Has("Content-Type")) {
      head += "Content-Type: ";
      head += kTextPlain;
      head += "\r\n";
    }
    head += "Content-Length: ";
    head += std::to_string(res.ContentLength());
    head += "\r\n";
  }
  if (close) {
    head += "Connection: close\r\n";
  } else if (keepAliveHeader) {
    head += "Connection: keep-alive\r\n";
  }
  head += "\r\n";
  return head;
}

std::optional<int> UnreadableStatus(const beast::error_code& ec, bool servedAny,
                                    std::string& text) {
  if (ec == bhttp::error::header_limit) {
    text = "Request Header Fields Too Large";
    return 431;
  }
  if (ec == bhttp::error::body_limit) {
    text = "Request Entity Too Large";
    return 413;
  }
  if (&ec.category() == &bhttp::make_error_code(bhttp::error::bad_method).category() ||
      !servedAny) {
    text = "Bad Request";
    return 400;
  }
  return std::nullopt;
}

}  // namespace

struct Server::Impl {
  Impl(const App& a, ServerOptions o, unsigned loopCount)
      : app(a), options(o), loops(MakeLoops(loopCount)), acceptor(*loops.front()) {}

  static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(unsigned count) {
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (unsigned i = 0; i < count; ++i) loops.push_back(std::make_unique<asio::io_context>());
    return loops;
  }

  void Accept();

  const App& app;
  ServerOptions options;
  // Declared before the loops: connections still queued in them count themselves out when
  // the loops are destroyed.
  std::atomic<std::size_t> connections{0};
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  tcp::acceptor acceptor;    // on the first loop
  std::size_t nextLoop = 0;  // new connections go round the loops
  std::optional<asio::steady_timer> acceptRetry;
  std::optional<LoopThreads> threads;
  int port = 0;

  std::mutex stateMutex;
  std::condition_variable stoppedChanged;
  bool stopped = false;
};

namespace {

// One client connection. Its completions run on a strand of its own, and at most one read or
// write is in flight at a time, so the requests of a connection are answered in order; its
// handlers run right in the completion that read the request.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Server::Impl& server, tcp::socket socket, bool counted)
      : server_(server), socket_(std::move(socket)), counted_(counted) {}
  ~Connection() {
    if (counted_) --server_.connections;
  }

  void Start() { ReadHeader(); }

  void Refuse() {
    close_ = true;
    Response res;
    res.SetStatus(503);
    res.SetHeader("Content-Type", kTextPlain);
    res.SetBody("Too many open connections, please try again later.\n");
    Send(std::move(res), {});
  }

 private:
  using Parser = bhttp::request_parser<bhttp::string_body>;

  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(kParserHeadLimit);
    parser_->body_limit(kBodyLimit);
    bhttp::async_read_header(socket_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                               if (!ec && n > kHeadLimit) ec = bhttp::error::header_limit;
                               self->OnHeader(ec);
                             });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Unreadable(ec);
    if (parser_->is_done()) return Dispatch();
    auto& msg = parser_->get();
    if (EqualsIgnoreCase(msg[bhttp::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                        [self = shared_from_this()](beast::error_code wec, std::size_t) {
                          if (wec) return self->Drop();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    bhttp::async_read(socket_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->Unreadable(ec);
                        self->Dispatch();
                      });
  }

  static Request ToRequest(const bhttp::request<bhttp::string_body>& msg) {
    Request req;
    req.method = std::string(msg.method_string());
    req.target = std::string(msg.target());
    for (const auto& field : msg) req.headers.Add(field.name_string(), field.value());
    return req;
  }

  void Unreadable(beast::error_code ec) {
    if (ec == bhttp::error::end_of_stream || ec == asio::error::operation_aborted) return Drop();
    std::string text;
    std::optional<int> status = UnreadableStatus(ec, servedAny_, text);
    if (!status) return Drop();
    Request partial;
    if (parser_->is_header_done()) partial = ToRequest(parser_->get());
    close_ = true;
    headRequest_ = UnreadMethod() == "HEAD";
    platform::Error error = platform::Error::Status(*status, std::move(text));
    Run([&] { return server_.app.ServeUnreadable(partial, error); });
  }

  // The method of a request that could not be read: the parser's once it took the request
  // line, else the first word of the input, which the parser leaves unconsumed until then.
  std::string_view UnreadMethod() const {
    std::string_view method = parser_->get().method_string();
    if (!method.empty()) return method;
    auto data = buffer_.cdata();
    std::string_view input(static_cast<const char*>(data.data()), data.size());
    return input.substr(0, input.find(' '));
  }

  void Dispatch() {
    auto msg = parser_->release();
    Request req = ToRequest(msg);
    req.body = std::move(msg.body());
    servedAny_ = true;
    close_ = !msg.keep_alive();
    keepAliveHeader_ = msg.version() < 11 && !close_;
    headRequest_ = req.method == "HEAD";
    Run([&] { return server_.app.Serve(req); });
  }

  // Builds the response (handlers may block, which the loop makes up for) with the first
  // piece of a file body, then sends it.
  template <class Build>
  void Run(Build build) {
    Response res;
    std::string chunk;
    {
      LoopThreads::Busy busy(*server_.threads);
      res = build();
      if (SendsBody(res) && res.File()) ReadChunk(res, chunk);
    }
    Send(std::move(res), std::move(chunk));
  }

  bool SendsBody(const Response& res) const { return !headRequest_ && HasBody(res.Status()); }

  // Reads the file piece at fileOffset_; a failed read leaves `chunk` empty, which ends the
  // connection since the announced length can no longer be kept.
  void ReadChunk(const Response& res, std::string& chunk) {
    std::uint64_t left = res.File()->Size() - fileOffset_;
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kFileChunk)));
    auto n = res.File()->ReadAt(fileOffset_, chunk.data(), chunk.size());
    chunk.resize(n ? *n : 0);
  }

  void Send(Response res, std::string chunk) {
    response_ = std::move(res);
    head_ = Head(response_, close_, keepAliveHeader_);
    std::array<asio::const_buffer, 2> buffers{asio::buffer(head_),
                                              asio::buffer(std::string_view{})};
    bool body = SendsBody(response_);
    if (body && response_.File()) {
      if (chunk.empty() && response_.File()->Size() > 0) return Drop();
      chunk_ = std::move(chunk);
      fileOffset_ = chunk_.size();
      buffers[1] = asio::buffer(chunk_);
    } else if (body) {
      buffers[1] = asio::buffer(response_.Body());
    }
    asio::async_write(socket_, buffers,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->Drop();
                        self->AfterWrite();
                      });
  }

  void AfterWrite() {
    if (SendsBody(response_) && response_.File() && fileOffset_ < response_.File()->Size()) {
      return SendNextChunk();
    }
    response_ = Response();
    chunk_.clear();
    head_.clear();
    fileOffset_ = 0;
    if (close_) return Linger();
    ReadHeader();
  }

  void SendNextChunk() {
    {
      LoopThreads::Busy busy(*server_.threads);
      ReadChunk(response_, chunk_);
    }
    if (chunk_.empty()) return Drop();
    fileOffset_ += chunk_.size();
    asio::async_write(socket_, asio::buffer(chunk_),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->Drop();
                        self->AfterWrite();
                      });
  }

  void Linger() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    timer_.emplace(socket_.get_executor());
    timer_->expires_after(kLingerTime);
    timer_->async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Drop();
    });
    drain_.resize(16 * 1024);
    DrainMore();
  }

  void DrainMore() {
    socket_.async_read_some(asio::buffer(drain_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kLingerBytes) return self->Drop();
                              self->DrainMore();
                            });
  }

  void Drop() {
    beast::error_code ignored;
    if (timer_) timer_->cancel();
    socket_.close(ignored);
  }

  Server::Impl& server_;
  tcp::socket socket_;
  bool counted_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  bool servedAny_ = false;
  bool close_ = false;
  bool keepAliveHeader_ = false;
  bool headRequest_ = false;
  Response response_;
  std::string head_;
  std::string chunk_;
  std::uint64_t fileOffset_ = 0;
  std::optional<asio::steady_timer> timer_;
  std::vector<char> drain_;
  std::size_t drained_ = 0;
};

}  // namespace

void Server::Impl::Accept() {
  asio::io_context& loop = *loops[nextLoop++ % loops.size()];
  acceptor.async_accept(asio::make_strand(loop), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors or a similar passing fault: try again shortly rather than spin.
      acceptRetry.emplace(acceptor.get_executor());
      acceptRetry->expires_after(std::chrono::milliseconds(50));
      acceptRetry->async_wait([this](beast::error_code tec) {
        if (!tec) Accept();
      });
      return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    if (connections.fetch_add(1) >= options.maxConnections) {
      --connections;
      std::make_shared<Connection>(*this, std::move(socket), false)->Refuse();
    } else {
      std::make_shared<Connection>(*this, std::move(socket), true)->Start();
    }
    Accept();
  });
}

namespace {

Result<tcp::endpoint> ParseAddress(std::string_view address) {
  std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return Fail(Error("listen tcp " + std::string(address) + ": missing port in address"));
  }
  std::string_view host = address.substr(0, colon);
  std::string_view portText = address.substr(colon + 1);
  unsigned port = 0;
  if (!portText.empty()) {
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || port > 65535) {
      return Fail(Error("listen tcp " + std::string(address) + ": invalid port"));
    }
  }
  asio::ip::address_v4 ip = asio::ip::address_v4::any();
  if (!host.empty()) {
    beast::error_code ec;
    ip = asio::ip::make_address_v4(std::string(host), ec);
    if (ec) return Fail(Error("listen tcp " + std::string(address) + ": " + ec.message()));
  }
  return tcp::endpoint(ip, static_cast<unsigned short>(port));
}

// Every connection holds a descriptor, and so do the open-file store and the database's
// sockets: lift the soft limit towards the hard one so that the connection limit, not the
// process's default descriptor limit, is what refuses connections.
void RaiseOpenFileLimit(std::size_t connections) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, connections + 4096);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { Stop(); }

Result<std::unique_ptr<Server>> Server::Start(const App& app, std::string_view address,
                                              ServerOptions options) {
  auto endpoint = ParseAddress(address);
  if (!endpoint) return Fail(endpoint.error());
  RaiseOpenFileLimit(options.maxConnections);
  unsigned loops = options.ioThreads ? options.ioThreads : std::thread::hardware_concurrency();
  auto impl = std::make_unique<Impl>(app, options, std::max(loops, 1u));
  beast::error_code ec;
  auto failed = [&] {
    return Fail(Error("listen tcp " + std::string(address) + ": " + ec.message()));
  };
  if (impl->acceptor.open(tcp::v4(), ec)) return failed();
  if (impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec)) return failed();
  if (impl->acceptor.bind(*endpoint, ec)) return failed();
  if (impl->acceptor.listen(asio::socket_base::max_listen_connections, ec)) return failed();
  impl->port = impl->acceptor.local_endpoint().port();
  std::vector<asio::io_context*> loopList;
  for (auto& loop : impl->loops) {
    impl->guards.push_back(asio::make_work_guard(*loop));
    loopList.push_back(loop.get());
  }
  impl->Accept();
  impl->threads.emplace(std::move(loopList), options.maxAddedThreads);
  return std::make_unique<Server>(std::move(impl));
}

int Server::Port() const { return impl_->port; }

void Server::Wait() {
  std::unique_lock lock(impl_->stateMutex);
  impl_->stoppedChanged.wait(lock, [&] { return impl_->stopped; });
}

void Server::Stop() {
  {
    std::lock_guard lock(impl_->stateMutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
  }
  impl_->guards.clear();
  for (auto& loop : impl_->loops) loop->stop();
  // Waits for handlers still running; what they send afterwards is dropped with the loops.
  impl_->threads.reset();
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  impl_->stoppedChanged.notify_all();
}

}  // namespace platform::http
