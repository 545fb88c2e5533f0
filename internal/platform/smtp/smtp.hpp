#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"

namespace platform::smtp {

// What the client knows of the server when it asks the authenticator to begin.
struct ServerInfo {
  std::string name;                     // the host part of the server address
  bool tls = false;                     // whether the connection runs under TLS now
  std::vector<std::string> mechanisms;  // the parameter of AUTH, split at blanks
};

struct AuthStart {
  std::string mechanism;
  std::optional<std::string> initial_response;  // sent after the mechanism when present
};

// One login of one conversation. Start picks the mechanism; Next answers each challenge.
class Auth {
 public:
  virtual ~Auth() = default;
  virtual Result<AuthStart> Start(const ServerInfo& server) = 0;
  // from_server is the decoded challenge while more is true, and the undecoded text of the
  // success reply once more is false. The answer is sent in Base64; none sends an empty line.
  virtual Result<std::optional<std::string>> Next(std::string_view from_server, bool more) = 0;
};

// How long the client waits before it gives up on a server that does not answer.
struct Limits {
  std::chrono::milliseconds connect = std::chrono::seconds(10);  // resolving and connecting
  std::chrono::milliseconds reply = std::chrono::seconds(30);    // each command and its reply
};

// Delivers one message to one recipient: connects to address ("host:port", an IPv6 literal
// host in brackets), upgrades with STARTTLS when offered (verifying the certificate against the
// system's trusted roots and the host name), logs in through auth, and runs MAIL, RCPT, DATA
// and QUIT. The message is sent with bare line feeds made CR LF and leading dots doubled.
// Returns the first failure; the connection is closed on every path.
Error SendMail(std::string_view address, Auth& auth, std::string_view from, std::string_view to,
               std::string_view message, const Limits& limits = {});

}  // namespace platform::smtp
