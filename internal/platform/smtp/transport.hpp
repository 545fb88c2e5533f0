#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace platform::smtp {

using Clock = std::chrono::steady_clock;

// Why an I/O step failed. Any failure closes the connection: after a time limit or a broken
// stream nothing more can be said to the server.
struct IoFailure {
  enum class Kind { kTimeout, kClosedByPeer, kOther };
  Kind kind;
  std::string text;
};

template <class T>
using IoResult = std::expected<T, IoFailure>;

// One TCP connection to the server, upgraded in place to TLS on request. Each step finishes
// before its deadline or fails with kTimeout.
class Transport {
 public:
  // Resolves host and port and connects to the first address that answers.
  static IoResult<Transport> Connect(std::string_view host, std::string_view port,
                                     Clock::time_point deadline);

  Transport(Transport&&) noexcept;
  Transport& operator=(Transport&&) noexcept;
  ~Transport();

  IoResult<void> Write(std::string_view bytes, Clock::time_point deadline);
  // One line without its line end (LF or CR LF). Longer lines than max_line fail.
  IoResult<std::string> ReadLine(Clock::time_point deadline, std::size_t max_line);
  // Runs the TLS client handshake on this connection: TLS 1.2 or 1.3, the certificate verified
  // against the system's trusted roots and for host (a DNS name, sent as SNI, or an IP address).
  IoResult<void> StartTls(std::string_view host, Clock::time_point deadline);

  bool IsOpen() const;
  bool IsTls() const;

 private:
  struct Impl;
  explicit Transport(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::smtp
