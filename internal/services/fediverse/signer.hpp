#pragma once

#include <string>
#include <string_view>

#include "internal/platform/http_client/client.hpp"

namespace blog::fediverse {

// Sends the blog's activities: POSTs signed with its key over (request-target), host, date and
// digest, within the client's limits.
class Signer {
 public:
  Signer(std::string keyID, std::string privatePem, platform::http_client::Limits limits)
      : keyID_(std::move(keyID)), privatePem_(std::move(privatePem)), limits_(limits) {}

  platform::Result<platform::http_client::Response> Post(std::string_view inbox,
                                                         std::string_view body) const;

 private:
  std::string keyID_;
  std::string privatePem_;
  platform::http_client::Limits limits_;
};

}  // namespace blog::fediverse
