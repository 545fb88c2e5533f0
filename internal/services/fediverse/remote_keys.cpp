/*
 * Finds the public key for a key id by fetching the document it names, and keeps results in a
 * bounded cache. Get answers from the cache while an entry is young enough; otherwise Fetch reads
 * the document and KeyIn picks the entry with that id. The map holds the keys and the list their
 * order of use, and both change together under one mutex.
 */
#include "internal/services/fediverse/remote_keys.hpp"

namespace blog::fediverse {

namespace {

// The key `keyID` within a document: the document itself when it is the key, or one of the
// actor's "publicKey" entries.
std::optional<RemoteKey> KeyIn(const Json& document, std::string_view keyID) {
  auto fromKey = [&](const Json& key, std::string_view defaultOwner) -> std::optional<RemoteKey> {
    if (!key.is_object() || IdOf(key) != keyID || !key.contains("publicKeyPem") ||
        !key["publicKeyPem"].is_string()) {
      return std::nullopt;
    }
    // An entry that names no owner takes the default given by the caller.
    std::string owner = key.contains("owner") ? IdOf(key["owner"]) : std::string(defaultOwner);
    return RemoteKey{.owner = std::move(owner), .pem = key["publicKeyPem"].get<std::string>()};
  };
  if (auto key = fromKey(document, "")) return key;
  const std::string actor = IdOf(document);
  if (!document.contains("publicKey")) return std::nullopt;
  const Json& keys = document["publicKey"];
  if (keys.is_array()) {
    for (const Json& key : keys) {
      if (auto found = fromKey(key, actor)) return found;
    }
    return std::nullopt;
  }
  auto found = fromKey(keys, actor);
  // A key that names another owner than the actor that lists it is not that actor's.
  if (found && found->owner != actor) return std::nullopt;
  return found;
}

}  // namespace

RemoteKeys::RemoteKeys(FetchDocument fetch, std::size_t capacity, std::chrono::seconds lifetime)
    : fetch_(std::move(fetch)), capacity_(capacity), lifetime_(lifetime) {}

platform::Result<RemoteKey> RemoteKeys::Fetch(std::string_view keyID) {
  auto document = fetch_(keyID);
  if (!document) return platform::Fail(document.error());
  auto key = KeyIn(*document, keyID);
  // A document that is itself the key but names no owner ends here, since its default owner is
  // empty.
  if (!key || key->owner.empty()) {
    return platform::Fail(platform::Error("no key " + std::string(keyID) + " in its document"));
  }
  return *key;
}

platform::Result<RemoteKey> RemoteKeys::Get(std::string_view keyID, bool refetch) {
  const std::string id(keyID);
  // Taken before the fetch, so the time spent fetching counts towards the entry's age.
  const auto now = std::chrono::steady_clock::now();
  if (!refetch) {
    std::lock_guard lock(mu_);
    auto it = kept_.find(id);
    if (it != kept_.end() && now - it->second.at < lifetime_) {
      // splice moves the node without invalidating the iterator kept in the map.
      order_.splice(order_.begin(), order_, it->second.order);
      RemoteKey key = it->second.key;
      key.fromCache = true;
      return key;
    }
  }
  // Fetched without the lock, so a slow server does not hold up lookups of other keys. A failure
  // leaves an older entry in place.
  auto fetched = Fetch(keyID);
  if (!fetched) return fetched;
  std::lock_guard lock(mu_);
  // Another thread may have stored the same id meanwhile; its list node must go too, or the id
  // would be listed twice.
  if (auto it = kept_.find(id); it != kept_.end()) {
    order_.erase(it->second.order);
    kept_.erase(it);
  }
  order_.push_front(id);
  kept_.emplace(id, Kept{.key = *fetched, .at = now, .order = order_.begin()});
  while (kept_.size() > capacity_) {
    // The map entry goes first, because its id is read from the list's last node.
    kept_.erase(order_.back());
    order_.pop_back();
  }
  return fetched;
}

}  // namespace blog::fediverse
