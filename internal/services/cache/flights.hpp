#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "internal/interfaces/cache.hpp"

namespace blog::cache {

// Builds of one page that overlap share a single run. The first miss of a key builds; misses
// of the same key that come while it runs wait for it and get its outcome, a failure as well
// as a page. A build belongs to the cache generation it started in: a miss that comes after a
// flush never waits for a build that read the rows from before it.
class Flights {
 public:
  using Outcome = platform::Result<ICache::Entry>;

  Outcome Share(std::string_view key, std::uint64_t generation,
                const std::function<Outcome()>& build);

 private:
  struct Flight {
    std::uint64_t generation = 0;
    std::shared_future<Outcome> outcome;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  Outcome Lead(std::string_view key, const std::shared_ptr<const Flight>& flight,
               std::promise<Outcome>& promise, const std::function<Outcome()>& build);
  void Land(std::string_view key, const std::shared_ptr<const Flight>& flight);

  std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const Flight>, KeyHash, std::equal_to<>> flights_;
};

}  // namespace blog::cache
