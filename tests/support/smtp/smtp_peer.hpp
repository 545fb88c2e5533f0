#pragma once

// A real SMTP server for tests: aiosmtpd run by Debian's /usr/bin/python3 (smtp_peer.py), on a
// port of 127.0.0.1 that the kernel picks, in a process of its own that the destructor stops by
// its pid.
//
//   auto peer = test_support::SmtpPeer::Start({.starttls = true});
//   setenv("SSL_CERT_FILE", peer.CaFile().c_str(), 1);  // trust the test CA
//   ... send to peer.Host() + ":" + std::to_string(peer.Port()) as peer.User() ...
//   auto mails = peer.WaitForMails(1);  // mails[0].data holds the raw message
//
// The peer requires AUTH LOGIN (prompts "Username:" and "Password:") with the configured user
// and password, refuses every other login, and offers 8BITMIME and SMTPUTF8. With starttls it
// offers STARTTLS, and AUTH and MAIL only after it; the certificate is made at start from a
// throwaway CA whose certificate is CaFile(). Without starttls it offers AUTH in plain text.
// Start() throws std::runtime_error when the peer cannot be set up or does not come up.

#include <sys/types.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct SmtpPeerOptions {
  std::string user = "mailer@blog.test";
  std::string password = "peer-secret";
  bool starttls = false;
  // Subject alternative names of the server certificate, in openssl's syntax.
  std::vector<std::string> cert_names = {"DNS:localhost", "IP:127.0.0.1"};
  // Sign the server certificate with a second CA that CaFile() does not hold.
  bool untrusted_ca = false;
};

// One message as the peer received it.
struct ReceivedMail {
  std::string mail_from;
  std::vector<std::string> rcpt_tos;
  std::vector<std::string> mail_options;  // upper-cased by the peer, e.g. "BODY=8BITMIME"
  std::optional<std::string> login;       // the user that logged in, if any
  bool tls = false;                       // whether the message came under STARTTLS
  std::string data;  // bytes after DATA with dot-stuffing undone and line ends kept
};

class SmtpPeer {
 public:
  static SmtpPeer Start(const SmtpPeerOptions& options = {});

  SmtpPeer(SmtpPeer&& other) noexcept;
  SmtpPeer& operator=(SmtpPeer&&) = delete;
  SmtpPeer(const SmtpPeer&) = delete;
  ~SmtpPeer();

  std::string Host() const { return "127.0.0.1"; }
  int Port() const { return port_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  // The test CA's certificate (PEM); empty without starttls.
  const std::filesystem::path& CaFile() const { return ca_file_; }
  pid_t Pid() const { return pid_; }

  // Every message received so far, in order of arrival.
  std::vector<ReceivedMail> Mails() const;
  // Waits until at least count messages arrived or the timeout passed; returns them all.
  std::vector<ReceivedMail> WaitForMails(
      std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // What the peer wrote to its standard error (for failure messages).
  std::string Log() const;

 private:
  SmtpPeer(std::filesystem::path dir, pid_t pid, int port, std::string user, std::string password,
           std::filesystem::path ca_file);

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string user_;
  std::string password_;
  std::filesystem::path ca_file_;
};

}  // namespace test_support
