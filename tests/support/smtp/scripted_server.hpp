#pragma once

// An SMTP server in the test's own process that plays a fixed script, for server behaviour that
// a real server will not show (odd replies, silence, a closed connection). It listens on a port
// of 127.0.0.1 that the kernel picks and serves one connection on a thread of its own.
//
//   test_support::ScriptedSmtpServer server({
//       Reply("220 ready"), Expect("EHLO localhost"), Reply("502 no"),
//       Expect("HELO localhost"), Reply("250 ok"), ...});
//   ... send to server.Address() ...
//   auto t = server.Finish();
//   EXPECT_EQ("", t.mismatch);
//
// Steps run in order. When the script is done, or a line differs from its Expect, the server
// keeps reading and recording until the client closes the connection; it never answers again.
// A server whose script starts with no Reply is therefore a server that never answers.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct ScriptStep {
  enum class Kind { kSend, kExpect, kClose };
  Kind kind;
  std::string text;
};

// Sends text followed by CR LF.
ScriptStep Reply(std::string text);
// Sends the bytes as they are.
ScriptStep Raw(std::string bytes);
// Reads one line and requires it to be line followed by CR LF.
ScriptStep Expect(std::string line);
// Closes the connection.
ScriptStep Close();

struct SmtpTranscript {
  int connections = 0;                // connections accepted
  std::vector<std::string> received;  // every line from the client, with its line end
  std::string mismatch;               // the first difference from the script; empty if none
  bool completed = false;             // every step ran
};

class ScriptedSmtpServer {
 public:
  // Listens at once; throws std::runtime_error when it cannot.
  explicit ScriptedSmtpServer(std::vector<ScriptStep> script);
  ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
  ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;
  ~ScriptedSmtpServer();

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Stops accepting, waits (up to the timeout) for a session in progress to end, and returns
  // what happened. A connection still waiting in the listen queue counts too.
  SmtpTranscript Finish(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  void Serve();
  void Session(int fd);
  bool ReadLine(int fd, std::string& buffer, std::string& line);
  void Record(std::string line);

  std::vector<ScriptStep> script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_accepting_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  SmtpTranscript transcript_;
  std::thread thread_;
};

}  // namespace test_support
