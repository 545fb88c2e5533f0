#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "internal/services/fediverse/fetch.hpp"

namespace blog::fediverse {

struct RemoteKey {
  std::string owner;  // the actor the key belongs to
  std::string pem;
  bool fromCache = false;  // kept from an earlier fetch, so perhaps rotated since
};

// The public keys of other servers' actors by key id, fetched on first use and kept (the
// least recently used going first past `capacity`, and each for at most `lifetime`).
class RemoteKeys {
 public:
  RemoteKeys(FetchDocument fetch, std::size_t capacity = 4096,
             std::chrono::seconds lifetime = std::chrono::hours(24));

  // The key, from the cache unless `refetch`, which reads it again and replaces the kept one.
  platform::Result<RemoteKey> Get(std::string_view keyID, bool refetch);

 private:
  struct Kept {
    RemoteKey key;
    std::chrono::steady_clock::time_point at;
    std::list<std::string>::iterator order;
  };
  platform::Result<RemoteKey> Fetch(std::string_view keyID);

  const FetchDocument fetch_;
  const std::size_t capacity_;
  const std::chrono::seconds lifetime_;
  std::mutex mu_;
  std::list<std::string> order_;  // most recent first
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace blog::fediverse
