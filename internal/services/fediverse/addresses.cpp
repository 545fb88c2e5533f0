/*
 * Derives the actor's addresses from SITE_URL once, so that documents, signatures and checks all
 * use the same strings.
 */
#include "internal/services/fediverse/addresses.hpp"

#include "internal/services/handler/addresses.hpp"

namespace blog::fediverse {

// Members initialise in declaration order: site must stay declared before the addresses made from
// it, and actor before keyID.
Addresses::Addresses(const IEnv& env)
    : site(env.GetSiteURL()),
      user(env.GetActivityPubUser()),
      actor(site + "/ap/actor"),
      keyID(actor + "#main-key"),
      inbox(site + "/ap/inbox"),
      outbox(site + "/ap/outbox"),
      followers(site + "/ap/followers") {
  std::string_view rest = site;
  rest.remove_prefix(rest.find("://") + 3);
  host = rest;
}

std::string Addresses::ArticleID(std::string_view slug) const {
  return handler::Absolute(site, handler::ArticlePath(slug));
}

}  // namespace blog::fediverse
