/*
 * Sends plain-text mail through an SMTP server that uses LOGIN authentication. Init turns the
 * environment's settings into either a working sender or a disabled one. For each mail, Send
 * builds the headers and body and passes them to SendMail with a new authenticator, whose Start
 * decides whether logging in is allowed and whose Next answers the prompts.
 */
#include "internal/services/mailer/mailer.hpp"

#include "internal/platform/text/ascii.hpp"
#include "internal/platform/text/unicode_space.hpp"

namespace blog::mailer {
namespace {

class mailer : public IMailer {
 public:
  // Leaves isEnabled false, which makes the disabled sender.
  mailer() = default;
  mailer(std::string host, std::string port, std::string user, std::string password)
      : isEnabled(true),
        host(std::move(host)),
        port(std::move(port)),
        user(std::move(user)),
        password(std::move(password)) {}

  platform::Error Send(std::string_view recipient, std::string_view subject,
                       std::string_view text) override {
    // An empty error means success, so a caller cannot tell a mail skipped here from one sent.
    if (!isEnabled) return {};
    std::string message;
    message.append("To: ").append(recipient).append("\r\n");
    message.append("From: ").append(user).append("\r\n");
    message.append("Subject: ").append(subject).append("\r\n");
    message.append("Content-Type: text/plain; charset=\"UTF-8\"\r\n");
    // The empty line ends the headers; without it the text would be read as more of them.
    message.append("\r\n");
    message.append(text).append("\r\n");
    auto auth = GetMailerAuth(user, password);
    return platform::smtp::SendMail(host + ":" + port, auth, user, recipient, message);
  }

 private:
  const bool isEnabled = false;
  const std::string host;
  const std::string port;
  const std::string user;
  const std::string password;
};

}  // namespace

std::shared_ptr<IMailer> Init(const IEnv& env) {
  std::string host(platform::text::TrimUnicodeSpace(env.GetSMTPHost()));
  std::string port(platform::text::TrimUnicodeSpace(env.GetSMTPPort()));
  std::string user(platform::text::TrimUnicodeSpace(env.GetSMTPUser()));
  std::string password(platform::text::TrimUnicodeSpace(env.GetSMTPPassword()));
  // One missing setting disables sending as a whole, since a login needs all four.
  if (host.empty() || port.empty() || user.empty() || password.empty()) {
    return std::make_shared<mailer>();
  }
  return std::make_shared<mailer>(std::move(host), std::move(port), std::move(user),
                                  std::move(password));
}

platform::Result<platform::smtp::AuthStart> mailerAuth::Start(
    const platform::smtp::ServerInfo& server) {
  bool local = server.name == "localhost" || server.name == "127.0.0.1" || server.name == "::1";
  if (!server.tls && !local) {
    return platform::Fail(platform::Error("smtp: refusing to log in to " + server.name +
                                          " over an unencrypted connection"));
  }
  // No credentials are handed over here; they leave only through Next.
  return platform::smtp::AuthStart{"LOGIN", std::nullopt};
}

platform::Result<std::optional<std::string>> mailerAuth::Next(std::string_view from_server,
                                                              bool more) {
  // Trimming comes first, as a blank after the colon would hide it: "Username: " becomes
  // "Username:", then "Username", then "username".
  std::string_view trimmed = platform::text::TrimUnicodeSpace(from_server);
  if (trimmed.ends_with(':')) trimmed.remove_suffix(1);
  std::string command = platform::text::LowerAscii(trimmed);
  // With no answer expected, the text is ignored, even an unknown one.
  if (!more) return std::nullopt;
  if (command == "username") return username_;
  if (command == "password") return password_;
  return platform::Fail(platform::Error("unexpected server challenge: " + command));
}

mailerAuth GetMailerAuth(std::string_view username, std::string_view password) {
  return mailerAuth(std::string(username), std::string(password));
}

}  // namespace blog::mailer
