#pragma once

#include <string>
#include <string_view>

#include "internal/interfaces/env.hpp"

namespace blog::fediverse {

inline constexpr std::string_view kPublic = "https://www.w3.org/ns/activitystreams#Public";
inline constexpr std::string_view kActivityStreams = "https://www.w3.org/ns/activitystreams";
inline constexpr std::string_view kActivityJson = "application/activity+json";

// The blog's own addresses in the fediverse, under SITE_URL.
struct Addresses {
  std::string site;  // SITE_URL
  std::string host;  // its host and port, as the account names it
  std::string user;  // ACTIVITYPUB_USER
  std::string actor;
  std::string keyID;
  std::string inbox;  // the actor's inbox is the shared one too
  std::string outbox;
  std::string followers;

  explicit Addresses(const IEnv& env);

  // "acct:blog@example.ru"
  std::string Account() const { return "acct:" + user + "@" + host; }
  std::string ArticleID(std::string_view slug) const;
};

}  // namespace blog::fediverse
