/*
 * Sends mail over STARTTLS to a local test peer and checks both delivery and refusal. A case
 * starts an SmtpPeer, builds a PeerLogin from that peer's own credentials and goes through SendTo,
 * which has to set the CA file before SendMail runs. Success is judged by what the peer recorded,
 * refusal by the exact error text and an empty mailbox.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "internal/platform/smtp/smtp.hpp"
#include "tests/support/smtp/smtp_peer.hpp"

namespace platform::smtp {
namespace {

// Logs in as the peer's user, answering the prompts by their position.
class PeerLogin : public Auth {
 public:
  PeerLogin(std::string user, std::string password)
      : answers_{std::move(user), std::move(password)} {}
  Result<AuthStart> Start(const ServerInfo& server) override {
    // Kept for the test to read after the send: it shows whether the login began only once the
    // connection was encrypted.
    tls_at_start = server.tls;
    return AuthStart{"LOGIN", std::nullopt};
  }
  Result<std::optional<std::string>> Next(std::string_view, bool more) override {
    if (!more) return std::nullopt;
    // The bound matches the size of answers_, so a third prompt ends in an error instead of a read
    // past the array.
    if (next_ >= 2) return Fail(Error("more prompts than expected"));
    return answers_[next_++];
  }
  bool tls_at_start = false;

 private:
  std::string answers_[2];
  int next_ = 0;
};

const std::string kMessage = "Subject: tls\r\n\r\nover tls\r\n";

Error SendTo(const test_support::SmtpPeer& peer, std::string_view host, PeerLogin& auth) {
  // The variable is process-wide and outlives this call; the final 1 replaces the value left by an
  // earlier peer.
  setenv("SSL_CERT_FILE", peer.CaFile().c_str(), 1);
  return SendMail(std::string(host) + ":" + std::to_string(peer.Port()), auth, peer.User(),
                  "admin@blog.test", kMessage);
}

TEST(SmtpTls, StartTlsThenLoginThenDelivery) {
  auto peer = test_support::SmtpPeer::Start({.starttls = true});
  // A DNS name and an IP address are matched against different kinds of certificate entries, so
  // both are tried.
  for (std::string host : {"localhost", "127.0.0.1"}) {
    PeerLogin auth(peer.User(), peer.Password());
    Error err = SendTo(peer, host, auth);
    EXPECT_FALSE(err) << host << ": " << err.Text() << "\n" << peer.Log();
    EXPECT_TRUE(auth.tls_at_start) << host;
  }
  auto mails = peer.WaitForMails(2);
  ASSERT_EQ(2u, mails.size()) << peer.Log();
  for (const auto& mail : mails) {
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(peer.User(), mail.login.value_or(""));
    EXPECT_EQ(kMessage, mail.data);
  }
}

TEST(SmtpTls, CertificateMustBeTrustedAndForTheHost) {
  struct Case {
    std::string name;
    test_support::SmtpPeerOptions options;
    std::string host;
    std::string error;
  };
  const Case cases[] = {
      {"other name",
       {.starttls = true, .cert_names = {"DNS:mail.example.test"}},
       "localhost",
       "smtp: in the TLS handshake: hostname mismatch"},
      {"other address",
       {.starttls = true, .cert_names = {"DNS:localhost"}},
       "127.0.0.1",
       "smtp: in the TLS handshake: IP address mismatch"},
      {"untrusted ca",
       {.starttls = true, .untrusted_ca = true},
       "localhost",
       "smtp: in the TLS handshake: unable to get local issuer certificate"},
  };
  for (const auto& c : cases) {
    auto peer = test_support::SmtpPeer::Start(c.options);
    PeerLogin auth(peer.User(), peer.Password());
    Error err = SendTo(peer, c.host, auth);
    EXPECT_EQ(c.error, err.Text()) << c.name;
    // The failed handshake must stop the delivery too, not just be reported after it.
    EXPECT_TRUE(peer.Mails().empty()) << c.name;
  }
}

}  // namespace
}  // namespace platform::smtp
