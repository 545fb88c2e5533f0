/*
 * Plays a fixed list of SMTP steps to one loopback client and records the lines it sends. The
 * constructor opens the listener and starts a thread, where Serve() accepts a connection and hands
 * it to Session() to walk the steps. The test's thread steers that thread through two atomic stop
 * flags and watches done_, while the transcript they share is guarded by mutex_. Finish() stops
 * accepting first, and stops the session only after its wait.
 */
#include "tests/support/smtp/scripted_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace test_support {
namespace {

using namespace std::chrono_literals;

// How long the server waits for one line before it gives the session up.
constexpr auto kReadLimit = 20s;
// The slice of a wait after which the stop flags are looked at again.
constexpr int kSliceMs = 20;

// Loops because send() may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; otherwise SIGPIPE could end the whole test process.
bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Only the final CR LF is added, so a multi-line answer carries its inner line ends itself:
// Reply("250-a\r\n250 b").
ScriptStep Reply(std::string text) { return {ScriptStep::Kind::kSend, std::move(text) + "\r\n"}; }
ScriptStep Raw(std::string bytes) { return {ScriptStep::Kind::kSend, std::move(bytes)}; }
ScriptStep Expect(std::string line) { return {ScriptStep::Kind::kExpect, std::move(line)}; }
ScriptStep Close() { return {ScriptStep::Kind::kClose, {}}; }

ScriptedSmtpServer::ScriptedSmtpServer(std::vector<ScriptStep> script)
    : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is zero, which lets the kernel choose one; getsockname() then writes the
  // chosen port back into addr.
  socklen_t len = sizeof addr;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The text is taken before close(), which may change errno. The descriptor is closed here
    // because a throwing constructor never reaches the destructor.
    std::string why = std::strerror(errno);
    if (listener_ >= 0) close(listener_);
    throw std::runtime_error("scripted smtp server: cannot listen: " + why);
  }
  port_ = ntohs(addr.sin_port);
  // Started last, since Serve() uses listener_ straight away.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedSmtpServer::~ScriptedSmtpServer() {
  stop_ = true;
  stop_accepting_ = true;
  // The join comes before close() because the thread may still be polling listener_. After
  // Finish() the thread is no longer joinable and this is skipped.
  if (thread_.joinable()) thread_.join();
  close(listener_);
}

SmtpTranscript ScriptedSmtpServer::Finish(std::chrono::milliseconds timeout) {
  stop_accepting_ = true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done_ && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
  }
  if (!done_) {
    // This lock must end with the block: mutex_ is not recursive, and the session thread needs it
    // to finish before the join below.
    std::lock_guard lock(mutex_);
    if (transcript_.mismatch.empty()) transcript_.mismatch = "the session did not end in time";
  }
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return transcript_;
}

void ScriptedSmtpServer::Serve() {
  int fd = -1;
  // Bounded by the stop flags; the last round still takes a connection already queued.
  for (bool last = false; fd < 0 && !last;) {
    // The flag is read before the poll, so a stop request still leads to one more round, with a
    // zero wait, that picks up a queued connection.
    last = stop_accepting_;
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, last ? 0 : kSliceMs) > 0)
      fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  if (fd >= 0) {
    {
      std::lock_guard lock(mutex_);
      ++transcript_.connections;
    }
    Session(fd);
    close(fd);
  }
  done_ = true;
}

void ScriptedSmtpServer::Session(int fd) {
  std::string buffer;
  std::string line;
  bool open = true;
  std::size_t step = 0;
  // A mismatch breaks out before ++step, so step stays below the script's size. Close ends the
  // loop after its own step, so steps written after it leave completed false.
  for (; open && step < script_.size(); ++step) {
    const ScriptStep& s = script_[step];
    if (s.kind == ScriptStep::Kind::kClose) {
      open = false;
    } else if (s.kind == ScriptStep::Kind::kSend) {
      open = SendAll(fd, s.text);
    } else if (!ReadLine(fd, buffer, line)) {
      std::lock_guard lock(mutex_);
      transcript_.mismatch = "connection ended while expecting \"" + s.text + "\"";
      return;
    } else if (line != s.text + "\r\n") {
      std::lock_guard lock(mutex_);
      transcript_.mismatch = "expected \"" + s.text + "\", got \"" + line + "\"";
      break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    transcript_.completed = transcript_.mismatch.empty() && step == script_.size();
  }
  // Drains and records further input without answering. After a Close step open is false, so this
  // is skipped and Serve() closes the socket.
  while (open && ReadLine(fd, buffer, line)) {
  }
}

// Reads one line ending in LF into line and records it; false at the end of the connection, at
// the read limit or when the server is being stopped.
bool ScriptedSmtpServer::ReadLine(int fd, std::string& buffer, std::string& line) {
  auto deadline = std::chrono::steady_clock::now() + kReadLimit;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    // The buffer is searched before the socket is polled, because one recv() may bring several
    // lines; "A\r\nB\r\n" serves two calls.
    auto lf = buffer.find('\n');
    if (lf != std::string::npos) {
      line = buffer.substr(0, lf + 1);
      buffer.erase(0, lf + 1);
      Record(line);
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kSliceMs) <= 0) continue;
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      // An unfinished last line is still recorded, without a line end, so the transcript shows
      // what the client had begun to send.
      if (!buffer.empty()) Record(std::exchange(buffer, {}));
      return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return false;
}

void ScriptedSmtpServer::Record(std::string line) {
  std::lock_guard lock(mutex_);
  transcript_.received.push_back(std::move(line));
}

}  // namespace test_support
