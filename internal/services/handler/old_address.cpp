/*
 * Answers requests for former addresses with permanent redirects, looking targets up in the
 * repository through an in-memory map. Serve and ServeNumbered each turn the request into a key
 * and ask Find; they differ in what a miss does. The mutex guards the map and its generation, and
 * is not held during the repository read, so a slow read does not block other requests.
 */
#include "internal/services/handler/old_address.hpp"

#include "internal/helpers/old_address/old_address.hpp"
#include "internal/services/handler/addresses.hpp"
#include "internal/services/handler/errors.hpp"

namespace blog::handler {

namespace {

constexpr std::size_t kKept = 10'000;
constexpr int kMovedPermanently = 301;

}  // namespace

platform::Result<std::optional<std::string>> OldAddresses::Find(const platform::Context& ctx,
                                                                const std::string& key) {
  // Taken before the read, so that a change of generation during it can be noticed afterwards.
  const std::uint64_t generation = sp_->GetCacheService().Generation();
  {
    std::lock_guard lock(mutex_);
    if (generation_ != generation) {
      known_.clear();
      generation_ = generation;
    }
    // A stored nullopt is a hit too: it spares a repeated read for an unknown address.
    if (auto it = known_.find(key); it != known_.end()) return it->second;
  }
  auto target = sp_->GetOldAddressRepository().Find(ctx, key);
  if (!target) return platform::Fail(target.error());
  std::optional<std::string> address;
  if (*target && (*target)->articleURL) address = ArticlePath(*(*target)->articleURL);
  if (*target && (*target)->tagURL) address = TagPath(*(*target)->tagURL);
  std::lock_guard lock(mutex_);
  // What was read before the cache was emptied may be stale: it is answered, not kept.
  if (generation_ == generation && sp_->GetCacheService().Generation() == generation) {
    // A full map is emptied whole instead of evicting single entries. The emplace then leaves
    // alone an entry that a concurrent request stored first.
    if (known_.size() >= kKept) known_.clear();
    known_.emplace(key, address);
  }
  return address;
}

platform::Error OldAddresses::Serve(platform::http::Context& c) {
  const auto key = old_address::RequestKey(c.RawPath(), {});
  if (!key) return NotFound();
  auto address = Find(c.RequestContext(), *key);
  if (!address) return address.error();
  if (!*address) return NotFound();
  c.Redirect(**address);
  // Set after Redirect so that 301 is the status that stands.
  c.Res().SetStatus(kMovedPermanently);
  return {};
}

platform::Error OldAddresses::ServeNumbered(platform::http::Context& c) {
  // Requests without a query, or for another path, pass on before any key is built.
  if (c.RawQuery().empty() || (c.MatchPath() != "/" && !c.MatchPath().empty())) return c.Next();
  const auto key = old_address::RequestKey(c.RawPath(), c.RawQuery());
  if (!key || *key == "/") return c.Next();
  auto address = Find(c.RequestContext(), *key);
  if (!address) return address.error();
  if (!*address) return c.Next();
  c.Redirect(**address);
  c.Res().SetStatus(kMovedPermanently);
  return {};
}

}  // namespace blog::handler
