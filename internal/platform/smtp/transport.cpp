/*
 * Gives blocking I/O with deadlines on top of Asio's asynchronous operations. Connect, Write,
 * ReadLine and StartTls start an operation and let Impl::Await run the io_context on the calling
 * thread until it completes or time is up; a failure becomes an IoFailure and closes the socket.
 * Reads and writes go through WithStream, which picks the TLS stream once StartTls has set it up
 * and the plain socket before.
 */
#include "internal/platform/smtp/transport.hpp"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <optional>

namespace platform::smtp {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

struct Transport::Impl {
  asio::io_context io;
  tcp::socket socket{io};
  std::optional<ssl::context> tls_context;
  // Refers to socket and is built from tls_context, so it stands after both and is destroyed
  // before them.
  std::optional<ssl::stream<tcp::socket&>> tls;
  // Bytes received but not yet returned as lines; a read may bring in more than one line.
  std::string input;

  // Starts one asynchronous operation through start(done) and runs it to its end or to the
  // deadline; empty means the deadline came first. Then cancel() ends the operation, which is
  // run to its (aborted) end before the caller goes on.
  template <class Start, class Cancel>
  std::optional<error_code> Await(Clock::time_point deadline, Start start, Cancel cancel) {
    std::optional<error_code> result;
    start([&result](const error_code& ec) { result = ec; });
    // An io_context that ran out of work counts as stopped, and without restart the next run would
    // return at once.
    io.restart();
    io.run_until(deadline);
    if (result) return result;
    cancel();
    io.restart();
    // The handler still refers to result and to the caller's locals, so it must have run before
    // this function returns.
    io.run();
    return std::nullopt;
  }

  // For socket operations: closing the socket ends them at once.
  template <class Start>
  std::optional<error_code> Await(Clock::time_point deadline, Start start) {
    return Await(deadline, start, [this] { Close(); });
  }

  template <class F>
  auto WithStream(F f) {
    if (tls) return f(*tls);
    return f(socket);
  }

  void Close() {
    error_code ignored;
    socket.close(ignored);
  }

  // Closes the connection and describes the failure.
  IoFailure Fail(const std::optional<error_code>& ec) {
    Close();
    if (!ec) return {IoFailure::Kind::kTimeout, "timed out"};
    // A TLS stream cut off without its closing message counts as closed by the peer too.
    if (*ec == asio::error::eof || *ec == asio::error::connection_reset ||
        *ec == ssl::error::stream_truncated) {
      return {IoFailure::Kind::kClosedByPeer, ec->message()};
    }
    return {IoFailure::Kind::kOther, ec->message()};
  }
};

Transport::Transport(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Transport::Transport(Transport&&) noexcept = default;
Transport& Transport::operator=(Transport&&) noexcept = default;
Transport::~Transport() = default;

IoResult<Transport> Transport::Connect(std::string_view host, std::string_view port,
                                       Clock::time_point deadline) {
  auto impl = std::make_unique<Impl>();
  tcp::resolver resolver(impl->io);
  tcp::resolver::results_type endpoints;
  // The system resolver cannot be interrupted: a lookup already running ends by its own time
  // limits, and the answer is then thrown away.
  auto ec = impl->Await(
      deadline,
      [&](auto done) {
        resolver.async_resolve(
            host, port, [&endpoints, done](const error_code& e, tcp::resolver::results_type r) {
              endpoints = std::move(r);
              done(e);
            });
      },
      [&resolver] { resolver.cancel(); });
  // An empty result is a timeout and a non-zero code an error; Fail tells them apart.
  if (!ec || *ec) return std::unexpected(impl->Fail(ec));
  // The same deadline again: a slow lookup leaves less time for connecting.
  ec = impl->Await(deadline, [&](auto done) {
    asio::async_connect(impl->socket, endpoints,
                        [done](const error_code& e, const tcp::endpoint&) { done(e); });
  });
  if (!ec || *ec) return std::unexpected(impl->Fail(ec));
  return Transport(std::move(impl));
}

IoResult<void> Transport::Write(std::string_view bytes, Clock::time_point deadline) {
  if (!IsOpen()) return std::unexpected(IoFailure{IoFailure::Kind::kOther, "connection closed"});
  auto ec = impl_->Await(deadline, [&](auto done) {
    impl_->WithStream([&](auto& stream) {
      // The buffer only points at the caller's bytes, which stay valid because Await does not
      // return before the write has ended.
      asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()),
                        [done](const error_code& e, std::size_t) { done(e); });
    });
  });
  if (!ec || *ec) return std::unexpected(impl_->Fail(ec));
  return {};
}

IoResult<std::string> Transport::ReadLine(Clock::time_point deadline, std::size_t max_line) {
  if (!IsOpen()) return std::unexpected(IoFailure{IoFailure::Kind::kOther, "connection closed"});
  std::size_t length = 0;
  auto ec = impl_->Await(deadline, [&](auto done) {
    impl_->WithStream([&](auto& stream) {
      asio::async_read_until(stream, asio::dynamic_buffer(impl_->input, max_line), '\n',
                             [&length, done](const error_code& e, std::size_t n) {
                               length = n;
                               done(e);
                             });
    });
  });
  // The buffer reached max_line without a line feed in it.
  if (ec && *ec == asio::error::not_found) {
    impl_->Close();
    return std::unexpected(IoFailure{IoFailure::Kind::kOther, "reply line too long"});
  }
  if (!ec || *ec) return std::unexpected(impl_->Fail(ec));
  // length counts through the line feed: with "250 ok\r\n354 go" it is 8, the line becomes "250
  // ok" and "354 go" stays in input for the next call.
  std::string line = impl_->input.substr(0, length - 1);
  impl_->input.erase(0, length);
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

IoResult<void> Transport::StartTls(std::string_view host, Clock::time_point deadline) {
  auto fail = [this](std::string text) {
    impl_->Close();
    return std::unexpected(IoFailure{IoFailure::Kind::kOther, std::move(text)});
  };
  // Whatever the server sent before the handshake was not protected; it must not be taken for
  // part of the encrypted conversation.
  impl_->input.clear();

  impl_->tls_context.emplace(ssl::context::tls_client);
  SSL_CTX* ctx = impl_->tls_context->native_handle();
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(ctx) != 1) {
    return fail("cannot set up TLS");
  }
  // Without this a client handshake goes on even if the certificate does not verify.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);

  impl_->tls.emplace(impl_->socket, *impl_->tls_context);
  SSL* ssl = impl_->tls->native_handle();
  std::string name(host);
  error_code not_ip;
  // Parsing only tests whether host is an address: a DNS name is sent as SNI and matched against
  // the certificate's names, while an address is matched against its IP entries and sent without
  // SNI.
  asio::ip::make_address(name, not_ip);
  bool named = true;
  if (not_ip) {
    named =
        SSL_set_tlsext_host_name(ssl, name.c_str()) == 1 && SSL_set1_host(ssl, name.c_str()) == 1;
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  } else {
    named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str()) == 1;
  }
  if (!named) return fail("cannot set the server name for TLS");

  auto ec = impl_->Await(
      deadline, [&](auto done) { impl_->tls->async_handshake(ssl::stream_base::client, done); });
  if (ec && *ec) {
    // A refused certificate is reported by its own reason, such as an expiry, instead of the
    // general handshake error.
    long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) return fail(X509_verify_cert_error_string(verify));
  }
  if (!ec || *ec) return std::unexpected(impl_->Fail(ec));
  return {};
}

// A moved-from Transport has no Impl and counts as closed.
bool Transport::IsOpen() const { return impl_ && impl_->socket.is_open(); }
bool Transport::IsTls() const { return impl_ && impl_->tls.has_value(); }

}  // namespace platform::smtp
