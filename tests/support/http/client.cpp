/*
 * Speaks HTTP/1.1 over one blocking loopback connection. Fill is the single place that receives:
 * it appends to buffer_, and the readers take from its front, so bytes beyond one reply stay there
 * for the next Read. Replies must therefore be read in the order of their requests. Failures come
 * back as false or an empty optional with the reason in error_. PeerClosed and ReadToClose compare
 * that text with "timed out", so the wording in Fill is part of the logic.
 */
#include "tests/support/http/client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace test_support {

namespace {

// Header names compare without regard to case. The casts are needed because tolower is undefined
// for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Returns the first match. A missing header and an empty one both give an empty string; Has tells
// them apart.
std::string HttpReply::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (SameName(n, name)) return v;
  }
  return {};
}

bool HttpReply::Has(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return SameName(h.first, name); });
}

// Keeps the order of arrival, for headers that may repeat, such as Set-Cookie.
std::vector<std::string> HttpReply::All(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : headers) {
    if (SameName(n, name)) out.push_back(v);
  }
  return out;
}

std::unique_ptr<HttpClient> HttpClient::Connect(int port, std::string* why,
                                                std::chrono::milliseconds timeout) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (why) *why = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // The message is built before close, which could overwrite errno.
    if (why) *why = std::string("connect: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // Without TCP_NODELAY the kernel may hold back a small write until earlier data is acknowledged,
  // which would delay requests sent in pieces.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::unique_ptr<HttpClient>(new HttpClient(fd, timeout));
}

HttpClient::~HttpClient() { ::close(fd_); }

bool HttpClient::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may accept part of the data, so the loop drops what was taken and goes on. MSG_NOSIGNAL
    // turns a write to a closed connection into an error instead of a SIGPIPE that would end the
    // test process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = std::string("send: ") + std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HttpClient::Send(std::string_view method, std::string_view target,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      std::string_view body) {
  std::string out;
  out.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
  // Host and Content-Length are added only when the caller has not given them, so a test can send
  // its own values, even wrong ones.
  auto has = [&](std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameName(h.first, name); });
  };
  if (!has("Host")) out += "Host: 127.0.0.1\r\n";
  if (!body.empty() && !has("Content-Length") && !has("Transfer-Encoding")) {
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  for (const auto& [n, v] : headers) out.append(n).append(": ").append(v).append("\r\n");
  out += "\r\n";
  out.append(body);
  return SendRaw(out);
}

bool HttpClient::Fill() {
  pollfd p{fd_, POLLIN, 0};
  // The timeout limits each wait for data, not the whole reply: a server that keeps sending small
  // pieces can take longer in total.
  int ready = ::poll(&p, 1, static_cast<int>(timeout_.count()));
  if (ready == 0) {
    error_ = "timed out";
    return false;
  }
  if (ready < 0) {
    error_ = std::string("poll: ") + std::strerror(errno);
    return false;
  }
  char chunk[16 * 1024];
  ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  // Zero bytes from recv means the peer has closed its sending side.
  if (n == 0) {
    error_ = "connection closed";
    return false;
  }
  if (n < 0) {
    error_ = std::string("recv: ") + std::strerror(errno);
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> HttpClient::ReadLine() {
  for (int guard = 0; guard < 1'000'000; ++guard) {
    // The whole buffer is searched again after each Fill, so a line end split between two receives
    // is still found.
    if (std::size_t end = buffer_.find("\r\n"); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      return line;
    }
    if (!Fill()) return std::nullopt;
  }
  error_ = "line too long";
  return std::nullopt;
}

// Appends to out instead of replacing it, which lets Read collect chunks in one body. If the data
// does not arrive, the bytes received so far stay in buffer_.
bool HttpClient::ReadExactly(std::size_t n, std::string& out) {
  for (int guard = 0; buffer_.size() < n && guard < 1'000'000; ++guard) {
    if (!Fill()) return false;
  }
  if (buffer_.size() < n) return false;
  out.append(buffer_, 0, n);
  buffer_.erase(0, n);
  return true;
}

std::optional<HttpReply> HttpClient::Read(bool headOnly) {
  HttpReply reply;
  auto status = ReadLine();
  if (!status) return std::nullopt;
  // HTTP/1.1 200 OK
  if (status->size() < 12 || !status->starts_with("HTTP/1.")) {
    error_ = "bad status line: " + *status;
    return std::nullopt;
  }
  // In "HTTP/1.1 200 OK" the code takes positions 9 to 11 and the reason starts at 13.
  reply.status = std::atoi(status->substr(9, 3).c_str());
  reply.reason = status->size() > 13 ? status->substr(13) : "";
  for (int guard = 0; guard < 10'000; ++guard) {
    auto line = ReadLine();
    if (!line) return std::nullopt;
    if (line->empty()) break;
    std::size_t colon = line->find(':');
    if (colon == std::string::npos) {
      error_ = "bad header line: " + *line;
      return std::nullopt;
    }
    reply.headers.emplace_back(std::string(Trim(std::string_view(*line).substr(0, colon))),
                               std::string(Trim(std::string_view(*line).substr(colon + 1))));
  }
  // This comes before the length checks because a reply to HEAD may state the Content-Length of a
  // body that is not sent, and waiting for it would time out. An interim 1xx reply is returned by
  // itself; the next Read gets the one after it.
  bool noBody = headOnly || reply.status / 100 == 1 || reply.status == 204 || reply.status == 304;
  if (noBody) return reply;
  if (SameName(reply.Header("Transfer-Encoding"), "chunked")) {
    for (int guard = 0; guard < 1'000'000; ++guard) {
      auto size = ReadLine();
      if (!size) return std::nullopt;
      // Chunk sizes are hexadecimal, so "1a" means 26 bytes. Parsing stops at the first other
      // character, such as the ';' before a chunk extension.
      std::size_t n = std::stoul(*size, nullptr, 16);
      if (n == 0) {
        // With no trailer fields, this takes the empty line that ends the body, so the next Read
        // starts at a status line.
        ReadLine();
        return reply;
      }
      std::string crlf;
      // The two bytes after the chunk data are its line end and do not belong to the body.
      if (!ReadExactly(n, reply.body) || !ReadExactly(2, crlf)) return std::nullopt;
    }
    return std::nullopt;
  }
  if (reply.Has("Content-Length")) {
    if (!ReadExactly(std::stoul(reply.Header("Content-Length")), reply.body)) return std::nullopt;
    return reply;
  }
  // Neither length nor chunks: the body runs to the end of the connection.
  for (int guard = 0; guard < 1'000'000 && Fill(); ++guard) {
  }
  reply.body += buffer_;
  buffer_.clear();
  return reply;
}

std::optional<HttpReply> HttpClient::Request(
    std::string_view method, std::string_view target,
    const std::vector<std::pair<std::string, std::string>>& headers, std::string_view body) {
  if (!Send(method, target, headers, body)) return std::nullopt;
  // Nothing in a reply to HEAD shows that its body is absent, so Read has to be told.
  return Read(method == "HEAD");
}

// Throws away whatever has arrived or still arrives while it waits for the end of the connection.
bool HttpClient::PeerClosed() {
  buffer_.clear();
  for (int guard = 0; guard < 1'000'000; ++guard) {
    // A failure other than the timeout counts as closed, so a connection reset does too.
    if (!Fill()) return error_ != "timed out";
    buffer_.clear();
  }
  return false;
}

std::optional<std::string> HttpClient::ReadToClose() {
  for (int guard = 0; guard < 1'000'000; ++guard) {
    if (!Fill()) {
      if (error_ == "timed out") return std::nullopt;
      // Returns the raw bytes, including those left over from earlier reads, and empties the
      // buffer.
      return std::exchange(buffer_, {});
    }
  }
  return std::nullopt;
}

// Closes the sending side alone: the server sees the end of the input, while replies can still be
// read.
void HttpClient::ShutdownSend() { ::shutdown(fd_, SHUT_WR); }

}  // namespace test_support
