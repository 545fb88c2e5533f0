#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/interfaces/env.hpp"
#include "internal/interfaces/mailer.hpp"
#include "internal/platform/smtp/smtp.hpp"

namespace blog::mailer {

// The mail sender configured by SMTP_HOST, SMTP_PORT, SMTP_USER and SMTP_PASSWORD, each trimmed
// of white space. With any of them empty it is disabled: Send does nothing and succeeds.
std::shared_ptr<IMailer> Init(const IEnv& env);

// The LOGIN authenticator of one conversation.
class mailerAuth : public platform::smtp::Auth {
 public:
  mailerAuth(std::string username, std::string password)
      : username_(std::move(username)), password_(std::move(password)) {}

  // Refuses to log in over a plain connection to any host but this one, so the password never
  // crosses a network unencrypted.
  platform::Result<platform::smtp::AuthStart> Start(
      const platform::smtp::ServerInfo& server) override;
  // Answers the "Username:" and "Password:" prompts, in any case and with blanks around them.
  platform::Result<std::optional<std::string>> Next(std::string_view from_server,
                                                    bool more) override;

 private:
  std::string username_;
  std::string password_;
};

mailerAuth GetMailerAuth(std::string_view username, std::string_view password);

}  // namespace blog::mailer
