#pragma once

#include <string_view>

#include "internal/platform/error/error.hpp"

namespace blog {

// Sends one plain-text mail; a disabled mailer sends nothing and reports success.
class IMailer {
 public:
  virtual ~IMailer() = default;
  virtual platform::Error Send(std::string_view recipient, std::string_view subject,
                               std::string_view text) = 0;
};

}  // namespace blog
