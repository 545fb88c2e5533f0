#pragma once

// A small blocking HTTP/1.1 client over loopback for tests. Every read waits at most the
// client's timeout, so a test never hangs on a server that stays silent.
//
//   auto c = test_support::HttpClient::Connect(port);
//   auto r = c->Request("GET", "/tag/sql", {{"Accept", "text/html"}});
//   EXPECT_EQ(r->status, 200);
//   c->SendRaw("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n");
//   auto a = c->Read(), b = c->Read();      // pipelined answers, in order
//   EXPECT_TRUE(c->PeerClosed());

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct HttpReply {
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;

  // The first header of that name (case-insensitive); "" when absent.
  std::string Header(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Every value of that name, in order.
  std::vector<std::string> All(std::string_view name) const;
};

class HttpClient {
 public:
  // Connects to 127.0.0.1:port; nullptr with the reason in *why on failure.
  static std::unique_ptr<HttpClient> Connect(
      int port, std::string* why = nullptr,
      std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends bytes as they are; false when the connection refused them.
  bool SendRaw(std::string_view bytes);

  // Sends a request with "Host: 127.0.0.1" (unless given) and, for a non-empty body, its
  // Content-Length (unless given).
  bool Send(std::string_view method, std::string_view target,
            const std::vector<std::pair<std::string, std::string>>& headers = {},
            std::string_view body = {});

  // Reads one response. For the answer to a HEAD request pass headOnly, so that its
  // Content-Length is not awaited as a body. nullopt on a timeout, a closed connection or an
  // unreadable response (the reason in LastError()).
  std::optional<HttpReply> Read(bool headOnly = false);

  // Send() then Read().
  std::optional<HttpReply> Request(
      std::string_view method, std::string_view target,
      const std::vector<std::pair<std::string, std::string>>& headers = {},
      std::string_view body = {});

  // True when the server has closed the connection (the next read meets the end, or a reset)
  // within the timeout, after any bytes still unread are consumed.
  bool PeerClosed();

  // Every byte that arrives until the server closes the connection, after what Read() took;
  // nullopt when the connection is still open at the timeout.
  std::optional<std::string> ReadToClose();

  // Ends the sending side only (the server sees a clean end of its input).
  void ShutdownSend();

  const std::string& LastError() const { return error_; }

 private:
  HttpClient(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}
  // Appends at least one more byte to buffer_; false at the end, on error or on timeout.
  bool Fill();
  std::optional<std::string> ReadLine();
  bool ReadExactly(std::size_t n, std::string& out);

  int fd_;
  std::chrono::milliseconds timeout_;
  std::string buffer_;
  std::string error_;
};

}  // namespace test_support
